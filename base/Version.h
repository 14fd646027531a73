#pragma once
// The release both programs name (the start-up boxes and --version).
#include <string_view>

inline constexpr std::string_view ZenVersionNumber = "1.0";
inline constexpr std::string_view ZenReleaseDate = "December 2026";
