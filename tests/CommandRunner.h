/*
 * Forks the child with its two output streams on separate pipes and its input on /dev/null, then
 * polls both pipes at once, so neither can fill up and block the child while the other is being
 * read. Only when both have reached their end is the child waited for and its status turned into
 * the exit code. The timed signal is sent from within the same poll loop.
 */
#pragma once
// Runs a program with arguments (no terminal), standard output and error
// captured, optionally killed by a signal some milliseconds after its start.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

struct CommandResult {
  int ExitCode = -1;  // exit status, or 128 + signal
  std::string Out, Err;
};

// arguments[0] is the program's path, taken as it stands: execv searches no PATH, and a relative
// path is resolved after the change to workDir.
inline CommandResult RunCommand(const std::vector<std::string>& arguments,
                                const std::string& workDir, int killAfterMs = -1,
                                int signalNumber = SIGKILL) {
  CommandResult result;
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return result;
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);
    // Exit code 126 tells of a directory that could not be entered, 127 of a program that could
    // not be started.
    if (::chdir(workDir.c_str()) != 0) ::_exit(126);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  };
  long long killAt = killAfterMs >= 0 ? now() + killAfterMs : -1;
  bool killed = false;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    int wait = 1000;
    // Sleeps no longer than until the signal is due; once it is sent, the wait is a second again.
    if (killAt >= 0 && !killed) wait = static_cast<int>(std::max(0LL, killAt - now()));
    int ready = ::poll(fds, 2, wait);
    if (killAt >= 0 && !killed && now() >= killAt) {
      ::kill(child, signalNumber);
      killed = true;
    }
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.Out : result.Err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips a negative descriptor, so the closed stream keeps its place and i still tells
        // Out from Err.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    result.ExitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.ExitCode = 128 + WTERMSIG(status);
  return result;
}
