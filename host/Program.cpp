// Ends of a program, run-time error reports and the start of the updater.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "host/Backend.h"
#include "host/Descriptor.h"
#include "host/Files.h"
#include "host/SelfPath.h"

using namespace hostimpl;

namespace {

std::string LastError;
std::string LastEnd;
std::function<int(std::string_view)> StartHook;

std::string_view WordsFor(int code) {
  switch (code) {
    case ErrFileNotFound:
      return "file not found";
    case ErrPathNotFound:
      return "path not found";
    case ErrTooManyOpenFiles:
      return "too many open files";
    case ErrAccessDenied:
      return "file access denied";
    case ErrNotEnoughMemory:
      return "not enough memory";
    case ErrNoMoreFiles:
      return "no more files";
    case ErrDiskRead:
      return "disk read error";
    case ErrDiskWrite:
      return "disk write error";
    case ErrFileNotOpen:
      return "file not open";
    case 104:
      return "file not open for input";
    case 105:
      return "file not open for output";
    case ErrInvalidNumeric:
      return "invalid numeric format";
    default:
      return "input or output error";
  }
}

// Writes the line to standard error whole, whatever stdio buffering is set.
void WriteErrorLine(const std::string& line) {
  std::string out = line + "\n";
  WriteAllBytes(STDERR_FILENO, out.data(), out.size());
}

// The program file to start, in the given host directory: the name as
// given, letter case aside, or, where absent, the same name without its
// extension (host programs carry none). Empty when neither exists.
std::string FindProgramFile(const std::string& directory, std::string_view fileName) {
  if (directory.empty() || fileName.empty()) return {};
  std::vector<std::string> entries;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(dir)) entries.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  // Byte order, so that of two names equal letter case aside the same one
  // is taken on every run.
  std::sort(entries.begin(), entries.end());
  auto find = [&](std::string_view name) -> std::string {
    std::string asWritten = directory + "/" + std::string(name);
    struct stat info;
    if (::lstat(asWritten.c_str(), &info) == 0) return asWritten;
    for (const auto& entry : entries)
      if (SameNameCaseAside(entry, name)) return directory + '/' += entry;
    return {};
  };
  std::string found = find(fileName);
  std::size_t dot = fileName.rfind('.');
  if (found.empty() && dot != std::string_view::npos && dot > 0)
    found = find(fileName.substr(0, dot));
  return found;
}

int DosStartErrorFromErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return ErrFileNotFound;
    case ENOTDIR:
      return ErrPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return ErrAccessDenied;
    case ENOMEM:
    case EAGAIN:
      return ErrNotEnoughMemory;
    case EMFILE:
    case ENFILE:
      return ErrTooManyOpenFiles;
    case E2BIG:
      return 10;  // bad environment
    case ENOEXEC:
      return 11;  // bad format
    default:
      return DosErrorFromErrno(errnoValue, false);
  }
}

// While the child runs, a signal that would end this program goes to the
// child as well (Ctrl-C reaches both anyway), and this program ends by it
// once the child has given the terminal back. Read by the handler.
volatile sig_atomic_t ChildToTell = 0;
volatile sig_atomic_t EndingSignal = 0;

constexpr int ForwardedSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                    SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

void OnSignalWhileChildRuns(int signalNumber) {
  int savedErrno = errno;
  if (EndingSignal == 0) EndingSignal = signalNumber;
  if (ChildToTell > 0 && signalNumber != SIGINT && signalNumber != SIGQUIT)
    ::kill(static_cast<pid_t>(ChildToTell), signalNumber);  // the terminal's keys reach it already
  errno = savedErrno;
}

bool EndsTheProgram(int signalNumber) {
  for (int s : ForwardedSignals)
    if (s == signalNumber) return true;
  return false;
}

// Ends this program as the signal would, with nothing more drawn: the child
// gave the terminal back already.
[[noreturn]] void EndBySignal(int signalNumber) {
  RemoveUnfinishedTemporaries();
  ::signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
  ::_exit(128 + signalNumber);
}

int StartAndWait(const std::string& hostProgram) {
  // Make sure the path has a slash so no PATH search happens.
  std::string path = hostProgram.find('/') == std::string::npos ? "./" + hostProgram : hostProgram;

  struct stat info;
  if (::stat(path.c_str(), &info) == 0 &&
      (S_ISDIR(info.st_mode) || ::access(path.c_str(), X_OK) != 0))
    return ErrAccessDenied;

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return DosStartErrorFromErrno(errno);

  if (Active == BackendKind::Terminal) TerminalGiveBack();
  std::fflush(nullptr);

  // The signals wait until the child is known; the child starts with the
  // usual actions.
  sigset_t forwarded, oldMask;
  sigemptyset(&forwarded);
  for (int s : ForwardedSignals) sigaddset(&forwarded, s);
  ::sigprocmask(SIG_BLOCK, &forwarded, &oldMask);
  struct sigaction watch {
  }, old[std::size(ForwardedSignals)];
  watch.sa_handler = OnSignalWhileChildRuns;
  watch.sa_mask = forwarded;
  ChildToTell = 0;
  EndingSignal = 0;
  for (std::size_t k = 0; k < std::size(ForwardedSignals); ++k) {
    ::sigaction(ForwardedSignals[k], nullptr, &old[k]);
    if (old[k].sa_handler != SIG_IGN) ::sigaction(ForwardedSignals[k], &watch, nullptr);
  }

  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (std::size_t k = 0; k < std::size(ForwardedSignals); ++k)
      if (old[k].sa_handler != SIG_IGN) ::sigaction(ForwardedSignals[k], &standard, nullptr);
    ::sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    char* argv[] = {path.data(), nullptr};
    ::execv(path.c_str(), argv);
    int error = errno;
    ssize_t ignored = ::write(report[1], &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  }
  if (child > 0) ChildToTell = child;
  ::sigprocmask(SIG_SETMASK, &oldMask, nullptr);

  int code = 0;
  int status = 0;
  bool waited = false;
  if (child < 0) {
    code = DosStartErrorFromErrno(errno);
    ::close(report[0]);
    ::close(report[1]);
  } else {
    ::close(report[1]);
    int error = 0;
    ssize_t n;
    do n = ::read(report[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof error)) code = DosStartErrorFromErrno(error);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    waited = true;
  }
  ::sigprocmask(SIG_BLOCK, &forwarded, nullptr);
  ChildToTell = 0;
  for (std::size_t k = 0; k < std::size(ForwardedSignals); ++k)
    ::sigaction(ForwardedSignals[k], &old[k], nullptr);
  int ending = EndingSignal;
  // The child ended by Ctrl-C or another end signal: the user meant to end
  // the whole run, not the updater alone.
  if (ending == 0 && waited && code == 0 && WIFSIGNALED(status) && EndsTheProgram(WTERMSIG(status)))
    ending = WTERMSIG(status);
  if (ending != 0 && Active == BackendKind::Terminal) EndBySignal(ending);
  ::sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  // The child's last screen stays visible: raw mode again, no repaint.
  if (Active == BackendKind::Terminal) TerminalTakeBackKeepingScreen();
  return code;
}

}  // namespace

namespace hostimpl {

[[noreturn]] void EndWithMessage(int exitCode, const std::string& line) {
  LastEnd = line;
  if (Active == BackendKind::Terminal) {
    TerminalGiveBack();
    std::fflush(stdout);
    WriteErrorLine(line);
  }
  EndProgram(exitCode);
}

[[noreturn]] void KeyScriptEnded() { EndWithMessage(1, "Input ended while a key was wanted"); }

}  // namespace hostimpl

[[noreturn]] void EndProgram(int exitCode) {
  if (Active == BackendKind::Memory) throw ProgramEnded{exitCode};
  RemoveUnfinishedTemporaries();
  TerminalGiveBack();
  std::exit(exitCode);
}

[[noreturn]] void EndProgramWithNote(int exitCode, const std::string& line) {
  hostimpl::EndWithMessage(exitCode, line);
}

[[noreturn]] void RunTimeError(int code, std::string_view fileName, std::string_view what) {
  std::string line = "Runtime error " + std::to_string(code) + ": ";
  line.append(what.empty() ? WordsFor(code) : what);
  if (!fileName.empty()) {
    line.append(" in ");
    line.append(fileName);
  }
  LastError = line;
  EndWithMessage(code, line);
}

int DosErrorFromErrno(int errnoValue, bool writing) {
  switch (errnoValue) {
    case 0:
      return 0;
    case ENOENT:
      return ErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return ErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
      return ErrAccessDenied;
    case ENOMEM:
      return ErrNotEnoughMemory;
    case EBADF:
      return ErrFileNotOpen;
    default:
      return writing ? ErrDiskWrite : ErrDiskRead;
  }
}

const std::string& LastRunTimeError() { return LastError; }
const std::string& LastEndMessage() { return LastEnd; }

int ExecuteProgram(std::string_view dosFileName) {
  if (Active == BackendKind::Memory) return StartHook ? StartHook(dosFileName) : ErrFileNotFound;
  return StartProgramProcess(dosFileName);
}

int StartProgramProcess(std::string_view dosFileName) {
  return StartProgramProcessIn(ExecutableDirectory(), dosFileName);
}

int StartProgramProcessIn(const std::string& hostDirectory, std::string_view dosFileName) {
  std::string program = FindProgramFile(hostDirectory, dosFileName);
  if (program.empty()) return ErrFileNotFound;
  return StartAndWait(program);
}

void SetProgramStartHook(std::function<int(std::string_view)> hook) { StartHook = std::move(hook); }
