#pragma once
// A TCP connection that speaks in lines, for the daemons of a ground
// station (Hamlib's rotctld and rigctld): connect with a time limit, send a
// line, read a line. Every wait is bounded, so a peer that stalls never
// stops the caller for long; a reply line is held to a small size, so a
// peer that talks without end cannot fill the memory.
#include <string>
#include <string_view>

// "HOST:PORT", "[V6ADDR]:PORT"; false with the reason when it is not that.
bool SplitHostPort(std::string_view text, std::string& host, std::string& port,
                   std::string& reason);

class LineSocket {
 public:
  LineSocket() = default;
  ~LineSocket();
  LineSocket(const LineSocket&) = delete;
  LineSocket& operator=(const LineSocket&) = delete;

  // Closes any connection first. False with the reason (refused, no such
  // host, timed out).
  bool Connect(const std::string& host, const std::string& port, int timeoutMilliseconds,
               std::string& reason);
  bool Connected() const { return descriptor_ >= 0; }
  void Close();

  // The line and a line feed. False with the reason; the connection is then
  // closed.
  bool SendLine(std::string_view line, int timeoutMilliseconds, std::string& reason);
  // The next line without its end (CR LF or LF). False with the reason when
  // none comes in time, the peer closes, or a line runs past MaxLine bytes;
  // the connection is then closed.
  bool ReadLine(std::string& line, int timeoutMilliseconds, std::string& reason);

  static constexpr std::size_t MaxLine = 1024;

 private:
  int descriptor_ = -1;
  std::string pending_;  // bytes read past the last line
};
