// The running executable's directory, read from the kernel's own link.
#include "host/SelfPath.h"

#include <unistd.h>

#include <vector>

std::string ExecutableDirectory() {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<std::size_t>(n));
      // A deleted or replaced binary reads as "/path/prog (deleted)"; its
      // directory is still the one it was started from.
      std::size_t slash = path.rfind('/');
      if (slash == std::string::npos) return {};
      return slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    buffer.resize(buffer.size() * 2);  // the link may have been cut short
  }
}
