/*
 * Splits a host and port text and runs a line protocol over one non-blocking TCP socket. Connect
 * turns its time limit into a fixed deadline, tries the resolved addresses in turn and keeps the
 * first socket that answers. SendLine and ReadLine try the socket call first and poll only when it
 * would block, so poll gets just the time still left. Received bytes collect in pending_, from
 * which ReadLine cuts one line per call. A failed send or read ends in Close, so the caller must
 * call Connect again before going on.
 */
#include "host/LineSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using SteadyClock = std::chrono::steady_clock;

// A deadline already passed gives 0, because poll takes a negative timeout as waiting without end.
// Fractions are cut: 0.4 ms left also gives 0, so poll then only looks and returns.
int MillisecondsLeft(SteadyClock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for the event on the descriptor until the deadline, again after a
// signal that does not end the program. 1 ready, 0 timed out, -1 error.
int WaitFor(int descriptor, short events, SteadyClock::time_point deadline) {
  for (;;) {
    pollfd entry{descriptor, events, 0};
    int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) {
      if (SteadyClock::now() >= deadline) return 0;
      continue;
    }
    // An error or hang-up on the descriptor also counts as ready; the caller learns which from its
    // next socket call.
    if (ready <= 0) return ready;
    return 1;
  }
}

// At most five digits are let through, so value cannot pass 99999 and never overflows: "65535" is
// accepted, "65536" and "0" are not.
bool IsPortNumber(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

bool SplitHostPort(std::string_view text, std::string& host, std::string& port,
                   std::string& reason) {
  // The last colon divides the text, since a V6 address has colons of its own: "[::1]:4533" gives
  // the name "[::1]", then the host "::1" and the port "4533". host and port are written only on
  // success, reason only on failure.
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    reason = "not HOST:PORT";
    return false;
  }
  std::string_view name = text.substr(0, colon);
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
    name = name.substr(1, name.size() - 2);
  if (name.empty()) {
    reason = "the host is empty";
    return false;
  }
  if (!IsPortNumber(text.substr(colon + 1))) {
    reason = "the port is not a number from 1 to 65535";
    return false;
  }
  host = std::string(name);
  port = std::string(text.substr(colon + 1));
  return true;
}

LineSocket::~LineSocket() { Close(); }

void LineSocket::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  // Bytes left from the old connection must not be read as a reply on the next one.
  pending_.clear();
}

bool LineSocket::Connect(const std::string& host, const std::string& port, int timeoutMilliseconds,
                         std::string& reason) {
  Close();
  // One deadline serves all the addresses: time spent on the first is gone for the second.
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (int failed = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found)) {
    reason = ::gai_strerror(failed);
    return false;
  }
  // Stands when the list gives nothing to try; a failed address overwrites it. It is not cleared
  // on success, so reason means something only when the result is false.
  reason = "no address";
  for (addrinfo* at = found; at; at = at->ai_next) {
    int socket =
        ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
    if (socket < 0) {
      reason = std::strerror(errno);
      continue;
    }
    int connected = ::connect(socket, at->ai_addr, at->ai_addrlen);
    // A non-blocking connect normally reports EINPROGRESS and goes on in the background; the
    // socket turns writable when the attempt ends, well or badly.
    if (connected != 0 && errno == EINPROGRESS) {
      int ready = WaitFor(socket, POLLOUT, deadline);
      int error = 0;
      socklen_t size = sizeof error;
      // Writable alone does not mean connected: SO_ERROR holds the outcome, 0 for success. It is
      // put into errno so that the strerror below serves every way of failing.
      if (ready == 1 && ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0) {
        connected = error == 0 ? 0 : -1;
        errno = error;
      } else {
        connected = -1;
        errno = ready == 0 ? ETIMEDOUT : errno;
      }
    }
    if (connected == 0) {
      // Commands are small and each waits for its reply: send at once.
      int one = 1;
      ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      descriptor_ = socket;
      break;
    }
    reason = std::strerror(errno);
    ::close(socket);
  }
  ::freeaddrinfo(found);
  return descriptor_ >= 0;
}

bool LineSocket::SendLine(std::string_view line, int timeoutMilliseconds, std::string& reason) {
  if (descriptor_ < 0) {
    reason = "not connected";
    return false;
  }
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  std::string bytes(line);
  bytes += '\n';
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, so sent marks where the next round starts.
    // MSG_NOSIGNAL makes a connection closed by the peer an EPIPE error instead of a SIGPIPE that
    // could end the program.
    ssize_t wrote = ::send(descriptor_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (wrote > 0) {
      sent += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int ready = WaitFor(descriptor_, POLLOUT, deadline);
      if (ready == 1) continue;
      reason = ready == 0 ? "no room to send in time" : std::strerror(errno);
    } else {
      reason = std::strerror(errno);
    }
    // Part of the line may be out already; on an open connection the next line would be joined to
    // that part.
    Close();
    return false;
  }
  return true;
}

bool LineSocket::ReadLine(std::string& line, int timeoutMilliseconds, std::string& reason) {
  if (descriptor_ < 0) {
    reason = "not connected";
    return false;
  }
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    // Look in pending_ before receiving: one recv may bring several lines. After "1\r\n2\n" this
    // call returns "1", and the next returns "2" without touching the socket.
    std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending_.erase(0, end + 1);
      return true;
    }
    // Checked before each recv, which adds at most 512 bytes, so pending_ never holds more than
    // 1024 + 512 = 1536.
    if (pending_.size() > MaxLine) {
      reason = "a reply line longer than " + std::to_string(MaxLine) + " bytes";
      Close();
      return false;
    }
    char buffer[512];
    ssize_t got = ::recv(descriptor_, buffer, sizeof buffer, 0);
    if (got > 0) {
      pending_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) {
      reason = "closed by the peer";
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      int ready = WaitFor(descriptor_, POLLIN, deadline);
      if (ready == 1) continue;
      reason = ready == 0 ? "no reply in time" : std::strerror(errno);
    } else {
      reason = std::strerror(errno);
    }
    // A reply that came after the time limit would otherwise be taken as the answer to the next
    // command.
    Close();
    return false;
  }
}
