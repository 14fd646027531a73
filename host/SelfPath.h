#pragma once
// Where the running program's own executable lives, so that its companion
// program and installed data are found beside it rather than in whatever
// directory the user happens to work in.
#include <string>

// The directory of the running executable (from /proc/self/exe), without a
// trailing slash; empty when the system cannot tell.
std::string ExecutableDirectory();
