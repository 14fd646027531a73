#include "search/Merge.h"

#include <cstdint>
#include <queue>

namespace {

struct Pending {
  double RiseTime;
  std::uint64_t Sequence;
  std::size_t ElementSet;
  std::size_t Candidate;
};

// True when a comes out after b: the queue's top is the smallest rise time,
// and of equal ones the latest inserted. Rise times compare as the doubles
// they are.
struct LaterOut {
  bool operator()(const Pending& a, const Pending& b) const {
    if (a.RiseTime != b.RiseTime) return a.RiseTime > b.RiseTime;
    return a.Sequence < b.Sequence;
  }
};

void AddMessages(const std::vector<std::string>& messages, std::vector<ScheduleEntry>& entries) {
  for (const std::string& text : messages) {
    ScheduleEntry& entry = entries.emplace_back();
    entry.IsMessage = true;
    entry.Message = text;
  }
}

// From candidate `from` on, the messages of every search up to the next
// accepted candidate, whose index is returned (the count of candidates when
// there is none, after the messages of the searches that ended the sequence).
std::size_t NextAccepted(const SatelliteSearch& search, std::size_t from,
                         std::vector<ScheduleEntry>& entries) {
  for (std::size_t k = from; k < search.Candidates.size(); ++k) {
    AddMessages(search.Candidates[k].Messages, entries);
    if (search.Candidates[k].Accepted) return k;
  }
  AddMessages(search.EndMessages, entries);
  return search.Candidates.size();
}

}  // namespace

void MergeSite(const std::vector<SatelliteSearch>& searches, std::vector<ScheduleEntry>& entries) {
  std::priority_queue<Pending, std::vector<Pending>, LaterOut> queue;
  std::uint64_t sequence = 0;
  // First scan: the first listed pass of every satellite.
  for (std::size_t set = 0; set < searches.size(); ++set) {
    std::size_t k = NextAccepted(searches[set], 0, entries);
    if (k < searches[set].Candidates.size())
      queue.push(Pending{searches[set].Candidates[k].Pass.Rise.Time, sequence++, set, k});
  }
  // Drain: the earliest pending pass, then that satellite's next.
  while (!queue.empty()) {
    Pending next = queue.top();
    queue.pop();
    const SatelliteSearch& search = searches[next.ElementSet];
    const SatelliteCandidate& candidate = search.Candidates[next.Candidate];
    for (int n = 0; n < candidate.LineNotes; ++n) {
      ScheduleEntry& note = entries.emplace_back();
      note.IsMessage = true;
      note.Message = PowerMessageText;
    }
    ScheduleEntry& entry = entries.emplace_back();
    entry.Pass = candidate.Pass;
    entry.Pass.ElementSet = next.ElementSet;
    std::size_t k = NextAccepted(search, next.Candidate + 1, entries);
    if (k < search.Candidates.size())
      queue.push(Pending{search.Candidates[k].Pass.Rise.Time, sequence++, next.ElementSet, k});
  }
}
