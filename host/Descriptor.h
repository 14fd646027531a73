#pragma once
// The one loop around write(2), and the one door through which files are
// renamed into place. Both are safe in a signal handler.
#include <cstddef>

// Writes every byte, again after an interruption or a short write. Returns
// 0, or the errno of the write that failed (errno is left set too).
int WriteAllBytes(int descriptor, const void* bytes, std::size_t size);

// As WriteAllBytes, for the bytes of a file rather than the terminal: each
// call is one step a test build can stop the program at.
int WriteFileBytes(int descriptor, const void* bytes, std::size_t size);

// rename(2): 0, or -1 with errno set. One step a test build can stop at.
int RenameFile(const char* from, const char* to);
