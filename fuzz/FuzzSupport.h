#pragma once
// Shared by the fuzz targets: a private working directory (on a memory file
// system where there is one, so the syncs of the file layer cost nothing),
// whole-file reads and writes, and the memory backend set up for one input.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "console/ConsoleHelpers.h"
#include "host/Files.h"
#include "host/Host.h"

// Stops the run with a message the fuzzer reports as a crash.
#define FUZZ_CHECK(condition, message)                                                      \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", message, __FILE__, __LINE__); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)

namespace fuzzsupport {

// Makes a fresh directory and makes it the current one; called once per
// process, so parallel fuzz jobs never share files.
inline void EnterPrivateDirectory() {
  static bool entered = false;
  if (entered) return;
  entered = true;
  struct stat info;
  std::string base =
      (::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode)) ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/zen-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) {
    std::perror("zen fuzz: working directory");
    std::abort();
  }
}

// Removes every entry of the current directory, so one input never sees
// the files of the one before.
inline void ClearDirectory() {
  DIR* dir = ::opendir(".");
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    ::unlink(entry->d_name);
  }
  ::closedir(dir);
}

inline void WriteFileBytes(const char* name, std::string_view bytes) {
  int descriptor = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(descriptor >= 0, "cannot create an input file");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    FUZZ_CHECK(n > 0, "cannot write an input file");
    done += static_cast<std::size_t>(n);
  }
  ::close(descriptor);
}

// The whole file; false when it cannot be opened.
inline bool ReadFileBytes(const char* name, std::string& bytes) {
  bytes.clear();
  int descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  char block[65536];
  for (;;) {
    ssize_t n = ::read(descriptor, block, sizeof block);
    if (n <= 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  ::close(descriptor);
  return true;
}

inline bool FileExists(const char* name) {
  struct stat info;
  return ::lstat(name, &info) == 0;
}

// Names in the current directory that start with prefix (temporaries left
// by a run).
inline int CountEntriesStartingWith(std::string_view prefix) {
  int count = 0;
  DIR* dir = ::opendir(".");
  if (!dir) return 0;
  while (dirent* entry = ::readdir(dir))
    if (std::string_view(entry->d_name).substr(0, prefix.size()) == prefix) ++count;
  ::closedir(dir);
  return count;
}

// Drops a file handle that a program end left open, as a process end would.
inline void DropFile(TextFile& file) {
  if (file.Descriptor >= 0) ::close(file.Descriptor);
  file.Descriptor = -1;
  file.Mode = FileMode::Closed;
}

inline std::set<int> OpenDescriptors() {
  std::set<int> open;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return open;
  int own = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    int descriptor = std::atoi(entry->d_name);
    if (descriptor != own) open.insert(descriptor);
  }
  ::closedir(dir);
  return open;
}

// A program end inside a routine leaves that routine's local files open,
// as the process end would close them; here the next input closes them,
// or the fuzzer would run out of descriptors.
inline void CloseFilesLeftOpen() {
  static const std::set<int> atStart = OpenDescriptors();
  for (int descriptor : OpenDescriptors())
    if (!atStart.count(descriptor)) ::close(descriptor);
}

// Memory backend, a fixed clock and nothing else carried over from the
// input before.
inline void StartInput() {
  CloseFilesLeftOpen();
  EnterPrivateDirectory();
  ClearDirectory();
  UseMemoryBackend();
  SetFixedClock(ClockReading{2026, 12, 22, 14, 0, 0, 0});
}

}  // namespace fuzzsupport
