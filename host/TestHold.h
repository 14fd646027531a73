#pragma once
// A point where a test build can hold the program still, so that a
// whole-run test sends its key or signal at a known stage instead of after
// a guessed delay.
#include <string_view>

// Test builds only (ZEN_TEST_HOOKS): with ZEN_TEST_HOLD set to name, the
// screen is flushed and the calling thread waits here until a signal ends
// the program. Anywhere else it returns at once.
void TestHoldPoint(std::string_view name);
