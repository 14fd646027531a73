#pragma once
// The loopback test server (tests/fetch_server.py), started for one test and
// stopped by its process id, and a loopback port with nothing listening.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/Fetch.h"

// The server script, started for one test and stopped by its process id.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::vector<std::string> extra = {}) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> args = {
        "python3", std::string(ZEN_SOURCE_DIR) + "/tests/fetch_server.py", "--lifetime", "60"};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("python3", argv.data());
      _exit(127);
    }
    close(out[1]);
    // The first line is the port; reading it waits until the server listens.
    FILE* in = fdopen(out[0], "r");
    char line[32] = {};
    if (in && std::fgets(line, sizeof line, in)) port_ = std::atoi(line);
    if (in) std::fclose(in);
  }
  ~LoopbackServer() { Stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  int Port() const { return port_; }
  std::string Url(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  // How many requests the server has had for path (asked without the cache).
  int Requests(const std::string& path) const {
    FetchOptions options;
    options.UseCache = false;
    FetchResult r = FetchUrl(Url("/count" + path), options);
    return r.Ok ? std::atoi(r.Body.c_str()) : -1;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A loopback port with nothing listening on it.
inline int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}
