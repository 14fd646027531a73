// The computer's local date and time, or a fixed one for tests.
#include <time.h>

#include "host/Host.h"

namespace {
// While true, ReadClock returns FixedReading unchanged and does not read the system clock.
bool Fixed = false;
ClockReading FixedReading{};
}  // namespace

ClockReading ReadClock() {
  if (Fixed) return FixedReading;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  // tm counts years from 1900 and months from 0. A leap second, 60, becomes 59, and nanoseconds
  // divided by 10,000,000 give hundredths from 0 to 99.
  return ClockReading{local.tm_year + 1900,
                      local.tm_mon + 1,
                      local.tm_mday,
                      local.tm_hour,
                      local.tm_min,
                      local.tm_sec > 59 ? 59 : local.tm_sec,
                      static_cast<int>(now.tv_nsec / 10000000)};
}

void SetFixedClock(const ClockReading& reading) {
  Fixed = true;
  FixedReading = reading;
}

void UseSystemClock() { Fixed = false; }
