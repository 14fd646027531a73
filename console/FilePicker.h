#pragma once
#include <string_view>

#include "base/FixedText.h"

// Lets the user choose one file matching pattern in directory (drive and
// directory as one prefix); name is the file highlighted first and receives
// the choice. Ends the program (exit code 0) when no file matches.
void PickFile(std::string_view pattern, std::string_view directory, FixedText<30>& name);
