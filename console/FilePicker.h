#pragma once
#include <string_view>

#include "base/FixedText.h"

// Lets the user choose one file matching pattern in DataDrive + DataDirectory;
// name is the file highlighted first and receives the choice. Ends the
// program (exit code 0) when no file matches.
void PickFile(std::string_view pattern, FixedText<30>& name);
