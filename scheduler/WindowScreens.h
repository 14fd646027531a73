#pragma once
// The observing time interval and observing conditions screens.
#include <cstdint>
#include <string_view>

#include "base/FixedText.h"

void AskObservingWindow();
FixedText<16> DefaultWindowText(std::int16_t year, std::int16_t month, std::int16_t day,
                                std::int16_t hour, std::int16_t minute);
double WindowTextToJulian(std::string_view text);
void AskObservingConditions();
