#pragma once
#include <cstdint>
#include <string_view>

#include "base/FixedText.h"

// Edits value in place on one screen line under the per-position template.
// Escape restores the value as given, or escapeValue when one is given.
void EditField(std::uint8_t line, std::string_view prompt, std::string_view fieldTemplate,
               FixedText<16>& value, const FixedText<16>* escapeValue = nullptr);
