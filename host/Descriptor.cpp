#include "host/Descriptor.h"

#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

#ifdef ZEN_TEST_HOOKS
// Test builds only: ZEN_TEST_STOP_AT="write:N" or "rename:N" raises a signal
// (SIGKILL, or the number after a third field: "write:N:15") just before the
// N-th file write or rename of the process, so that a test ends the program
// at a chosen step instead of after a guessed delay.
enum class Step { Write, Rename };

void StopPoint(Step step) {
  static int writes = 0, renames = 0;
  int count = step == Step::Write ? ++writes : ++renames;
  const char* stopAt = std::getenv("ZEN_TEST_STOP_AT");
  if (!stopAt) return;
  const char* kind = step == Step::Write ? "write:" : "rename:";
  std::size_t length = std::strlen(kind);
  if (std::strncmp(stopAt, kind, length) != 0) return;
  char* end = nullptr;
  long at = std::strtol(stopAt + length, &end, 10);
  if (at != count) return;
  int signalNumber = SIGKILL;
  if (end && *end == ':') signalNumber = static_cast<int>(std::strtol(end + 1, nullptr, 10));
  ::raise(signalNumber);
}
#else
enum class Step { Write, Rename };
inline void StopPoint(Step) {}
#endif

}  // namespace

int WriteAllBytes(int descriptor, const void* bytes, std::size_t size) {
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t n = ::write(descriptor, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return errno = EIO;  // no progress: never spin
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int WriteFileBytes(int descriptor, const void* bytes, std::size_t size) {
  StopPoint(Step::Write);
  return WriteAllBytes(descriptor, bytes, size);
}

int RenameFile(const char* from, const char* to) {
  StopPoint(Step::Rename);
  return ::rename(from, to);
}
