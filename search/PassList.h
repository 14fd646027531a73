#pragma once
// The full-screen program's pass list: one pending pass per catalogue slot,
// chained in rise-time order. The schedule itself comes from the merge of
// the per-satellite searches; the list stays for the candidate search of
// one satellite at a time and its tests.
#include <cstdint>

#include "base/FixedText.h"
#include "elements/CatalogueState.h"

struct PassRecord {
  double RiseTime = 0.0;          // JulianDate, upward crossing of the mask angle
  double ClosestTime = 0.0;       // JulianDate of maximum elevation (ToC)
  double ClosestAzimuth = 0.0;    // radians, 0..2pi
  double ClosestElevation = 0.0;  // radians
  double SetTime = 0.0;           // JulianDate, downward crossing of the mask angle
  FixedText<3> VisibilityNote;    // "NRS" or three blanks
  std::int16_t NextPass = 0;      // next slot in the chain; 0 ends it
};

constexpr int PassSlots = CatalogueCapacity + 1;  // slot 0 is the list head

struct PassList {
  PassRecord Slot[PassSlots];
  std::int16_t PassCount = 0;
  double SearchStart = 0.0;  // JulianDate: interval of the next maximum search
  double SearchEnd = 0.0;
};
