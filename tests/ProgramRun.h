#pragma once
// Runs a program with arguments and no terminal: standard input empty,
// standard output and standard error caught whole, the exit code returned.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

struct ProgramResult {
  int ExitCode = -1;  // 128 + n when ended by signal n
  std::string Out, Err;
};

inline std::string ReadDescriptorToEnd(int descriptor) {
  std::string bytes;
  char block[65536];
  ssize_t n;
  while ((n = ::read(descriptor, block, sizeof block)) > 0)
    bytes.append(block, static_cast<std::size_t>(n));
  return bytes;
}

inline ProgramResult RunProgram(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& workingDirectory = ".") {
  // Files, not pipes: the output of a large schedule would fill a pipe.
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  if (!out || !err) throw std::runtime_error("tmpfile failed");
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(::fileno(out), 1);
    ::dup2(::fileno(err), 2);
    if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ProgramResult result;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::rewind(out);
  std::rewind(err);
  result.Out = ReadDescriptorToEnd(::fileno(out));
  result.Err = ReadDescriptorToEnd(::fileno(err));
  std::fclose(out);
  std::fclose(err);
  return result;
}
