#pragma once
// The one-list replay of a site's schedule, as the full-screen program once
// wrote it: one pending pass per slot, chained in rise-time order, the head
// written, then that satellite's next accepted candidate chained in. The
// merge must give the same order; this is the reference it is held to.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "search/SatelliteSearch.h"

struct OneListSlot {
  double RiseTime = 0.0;      // Julian date
  std::int16_t NextPass = 0;  // next slot in the chain; 0 ends it
};

// Slot 0 is the head, with a rise time of 0.0.
struct OneList {
  std::vector<OneListSlot> Slot;
  explicit OneList(std::size_t sets) : Slot(sets + 1) {}

  // Chains slot n in front of the first pass that rises at the same time or
  // later; so of equal rise times the one inserted last comes first.
  void Insert(std::int16_t n) {
    OneListSlot& head = Slot[0];
    std::int16_t previous = 0;
    std::int16_t next = head.NextPass;
    auto rise = [&](std::int16_t k) { return Slot[static_cast<std::size_t>(k)].RiseTime; };
    auto link = [&](std::int16_t k) -> std::int16_t& {
      return Slot[static_cast<std::size_t>(k)].NextPass;
    };
    // A rise time not above the head's 0.0 (or not a number) belongs at the
    // front.
    if (!(rise(n) > head.RiseTime)) {
      link(n) = next;
      head.NextPass = n;
      return;
    }
    for (;;) {
      if (next == 0 && rise(n) > rise(previous)) {
        link(n) = 0;
        link(previous) = n;
        return;
      }
      if (rise(n) > rise(previous) && rise(n) <= rise(next)) {
        link(n) = next;
        link(previous) = n;
        return;
      }
      previous = next;
      next = link(previous);
    }
  }
};

// The order a one-list run writes the accepted candidates of the searches
// in: (element set, rise time) per line.
inline std::vector<std::pair<std::size_t, double>> OneListOrder(
    const std::vector<SatelliteSearch>& searches) {
  OneList list(searches.size());
  std::vector<std::size_t> cursor(searches.size(), 0);
  auto next = [&](std::size_t set) {
    const auto& candidates = searches[set].Candidates;
    while (cursor[set] < candidates.size() && !candidates[cursor[set]].Accepted) ++cursor[set];
    if (cursor[set] == candidates.size()) return;
    list.Slot[set + 1].RiseTime = candidates[cursor[set]].Pass.Rise.Time;
    list.Insert(static_cast<std::int16_t>(set + 1));
  };
  for (std::size_t set = 0; set < searches.size(); ++set) next(set);
  std::vector<std::pair<std::size_t, double>> order;
  while (list.Slot[0].NextPass != 0) {
    const auto c = static_cast<std::size_t>(list.Slot[0].NextPass);
    list.Slot[0].NextPass = list.Slot[c].NextPass;
    order.emplace_back(c - 1, list.Slot[c].RiseTime);
    ++cursor[c - 1];
    next(c - 1);
  }
  return order;
}
