// The station's line connection against a peer of the test's own on the
// loopback: replies split across packets and CR LF ends, a peer that talks
// without a line end, one that never answers, one that closes, and the
// HOST:PORT forms.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "host/LineSocket.h"

namespace {

// Listens on a free loopback port; the peer's part runs on its own thread.
class Peer {
 public:
  Peer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = std::to_string(ntohs(address.sin_port));
  }
  ~Peer() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  // Accepts one connection and runs part on it, then closes it.
  template <class Part>
  void Serve(Part part) {
    thread_ = std::thread([this, part] {
      int connection = ::accept(listener_, nullptr, nullptr);
      part(connection);
      ::close(connection);
    });
  }
  const std::string& Port() const { return port_; }

 private:
  int listener_ = -1;
  std::string port_;
  std::thread thread_;
};

void Send(int fd, const std::string& bytes) {
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}
std::string Receive(int fd) {
  char buffer[256];
  ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

TEST(LineSocket, LinesSplitAcrossPacketsAndCrLfEnds) {
  Peer peer;
  peer.Serve([](int fd) {
    EXPECT_EQ(Receive(fd), "p\n");
    Send(fd, "180.");
    Send(fd, "00\r\n45.00\nRPRT 0\n");
  });
  LineSocket socket;
  std::string reason, line;
  ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port(), 2000, reason)) << reason;
  ASSERT_TRUE(socket.SendLine("p", 1000, reason)) << reason;
  ASSERT_TRUE(socket.ReadLine(line, 2000, reason)) << reason;
  EXPECT_EQ(line, "180.00");
  ASSERT_TRUE(socket.ReadLine(line, 2000, reason));
  EXPECT_EQ(line, "45.00");
  ASSERT_TRUE(socket.ReadLine(line, 2000, reason));
  EXPECT_EQ(line, "RPRT 0");
}

TEST(LineSocket, APeerThatMisbehavesEndsTheConnection) {
  struct Case {
    const char* What;
    std::string Sends;  // then waits for the client to close
    bool Closes;        // closes at once instead
    const char* Reason;
  };
  const Case cases[] = {
      {"a line without end", std::string(3000, '9'), false, "longer than 1024"},
      {"no answer", "", false, "no reply in time"},
      {"closed", "", true, "closed by the peer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Peer peer;
    peer.Serve([&c](int fd) {
      if (!c.Sends.empty()) Send(fd, c.Sends);
      if (!c.Closes) Receive(fd);  // until the client closes
    });
    LineSocket socket;
    std::string reason, line;
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port(), 2000, reason)) << reason;
    EXPECT_FALSE(socket.ReadLine(line, 300, reason));
    EXPECT_NE(reason.find(c.Reason), std::string::npos) << reason;
    EXPECT_FALSE(socket.Connected());
  }
}

TEST(LineSocket, RefusedAndHostPortForms) {
  std::string port;
  {
    Peer closed;  // a port that was free a moment ago, no longer listened on
    port = closed.Port();
  }
  LineSocket socket;
  std::string reason;
  EXPECT_FALSE(socket.Connect("127.0.0.1", port, 2000, reason));
  EXPECT_FALSE(reason.empty());

  struct Form {
    const char* Text;
    bool Ok;
    const char* Host;
    const char* Port;
  };
  const Form forms[] = {{"localhost:4533", true, "localhost", "4533"},
                        {"[::1]:4532", true, "::1", "4532"},
                        {"192.168.1.5:65535", true, "192.168.1.5", "65535"},
                        {"localhost", false, "", ""},
                        {":4533", false, "", ""},
                        {"host:0", false, "", ""},
                        {"host:70000", false, "", ""},
                        {"host:45a", false, "", ""}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.Text);
    std::string host, service;
    EXPECT_EQ(SplitHostPort(form.Text, host, service, reason), form.Ok);
    if (form.Ok) {
      EXPECT_EQ(host, form.Host);
      EXPECT_EQ(service, form.Port);
    }
  }
}

}  // namespace
