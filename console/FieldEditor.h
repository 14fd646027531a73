#pragma once
#include <cstdint>
#include <string_view>

#include "base/FixedText.h"

// Edits value in place on one screen line under the per-position template.
void EditField(std::uint8_t line, std::string_view prompt, std::string_view fieldTemplate,
               FixedText<16>& value);
