#include "host/TestHold.h"

#include <unistd.h>

#include <cstdlib>

#include "host/Console.h"

#ifdef ZEN_TEST_HOOKS
void TestHoldPoint(std::string_view name) {
  const char* hold = std::getenv("ZEN_TEST_HOLD");
  if (!hold || name != hold) return;
  Delay(0);            // what the screen shows so far reaches the terminal
  for (;;) ::pause();  // an end signal's handler ends the program from here
}
#else
void TestHoldPoint(std::string_view) {}
#endif
