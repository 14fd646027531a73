#include "search/ScheduleStream.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "elements/TwoLineColumns.h"
#include "search/CompleteSearch.h"
#include "search/SiteSearch.h"
#include "search/Station.h"
#include "search/Visibility.h"

namespace {

// One step of a satellite's sequence as a worker leaves it for the merge: a
// candidate (with its line formatted when it is listed) or the sequence's end.
struct StreamItem {
  bool End = false;
  bool Accepted = false;
  bool Listed = false;  // written (a visible-only schedule drops the others)
  int LineNotes = 0;
  std::vector<std::string> Messages;  // before the candidate, or the end's
  ScheduledPass Pass;
  FormattedPass Bytes;
};

// Where a satellite's search stands at the site being searched.
template <class Model>
struct SatelliteStream {
  Model Search;  // the search's own copy: a model may keep a cache as it runs
  SearchCursor Cursor;
  SatelliteSearch Counts;  // evaluations, iterations and the model's failure
  bool HaveAhead = false;  // a listed candidate rising at or after a slice's end is buffered
  double AheadRise = 0.0;
  // SGP4's complete search of the site: its scan, the passes it returned
  // that are not yet taken, and how far it has looked.
  CompleteSearch Complete;
  std::vector<ObserverSite> Sites;  // the one site, as every call of the scan wants it
  std::vector<SatelliteSearch> Found;
  // Passes returned and not yet taken, from CarryNext on (a vector: an empty
  // deque still allocates, and there is one of these a satellite).
  std::vector<SatelliteCandidate> Carry;
  std::size_t CarryNext = 0;
  double ScannedTo = -HUGE_VAL;
  bool CompleteOver = false;
};

// What the merge reads of a satellite's search at a site once it is over.
struct SearchSummary {
  std::uint64_t Evaluations = 0;
  bool ModelFailed = false;
  double FailureTime = 0.0;
  std::string FailureReason;
};

// A queued pass: its key and satellite; the pass itself waits in the
// satellite's own slot, so the heap moves only these few words.
struct Pending {
  double RiseTime;
  std::uint64_t Sequence;
  std::size_t ElementSet;
};

// The queue's top is the smallest rise time, and of equal ones the latest
// inserted (the one-list order). Rise times compare as the doubles they are.
struct LaterOut {
  bool operator()(const Pending& a, const Pending& b) const {
    if (a.RiseTime != b.RiseTime) return a.RiseTime > b.RiseTime;
    return a.Sequence < b.Sequence;
  }
};

template <class Model>
Model Prepared(const RequestElementSet& set);
template <>
SgpModel Prepared<SgpModel>(const RequestElementSet& set) {
  SgpModel model;
  model.Elements = PrepareSgp(ReadElementLines(set.Line1, set.Line2));
  return model;
}
template <>
Sgp4Model Prepared<Sgp4Model>(const RequestElementSet& set) {
  return PrepareSgp4Model(set);
}

template <class Model>
class Streamer {
 public:
  Streamer(const ScheduleRequest& request, WorkerPool& pool, const ScheduleStreamCalls& calls,
           double sliceDays)
      : request_(request), pool_(pool), calls_(calls), window_(WindowOf(request)) {
    const std::size_t count = request.ElementSets.size();
    prepared_.resize(count);
    for (auto& states : states_) states.resize(count);
    for (auto& summaries : summaries_) summaries.resize(count);
    for (auto& buffers : buffers_) buffers.resize(count);
    const double span = request.WindowStopJulian - request.WindowStartJulian;
    double slices = std::isfinite(span) && span > 0.0 ? std::ceil(span / sliceDays) : 1.0;
    slices_ = static_cast<std::size_t>(std::clamp(slices, 1.0, 1.0e5));
    slice_ = sliceDays;
  }

  ScheduleStreamTotals Run() {
    const std::size_t batches = request_.Sites.size() * slices_;
    if (batches == 0 || request_.ElementSets.empty()) {
      for (std::size_t site = 0; site < request_.Sites.size(); ++site) {
        if (calls_.SiteBegins) calls_.SiteBegins(site);
        if (calls_.SiteEnds) calls_.SiteEnds(site, {});
      }
      return totals_;
    }
    std::function<void()> idle;
    if (calls_.Idle) idle = [this] { calls_.Idle(iterations_.load(std::memory_order_relaxed)); };
    StartBatch(0);
    try {
      for (std::size_t batch = 0; batch < batches; ++batch) {
        pool_.Wait(idle);
        if (batch + 1 < batches) StartBatch(batch + 1);
        Merge(batch);
      }
    } catch (...) {
      // The batch started ahead works on this object: it ends first.
      try {
        pool_.Wait();
      } catch (...) {
      }
      throw;
    }
    Release();
    return totals_;
  }

 private:
  // The end of slice j of a site: the last slice has none.
  double SliceEnd(std::size_t slice) const {
    if (slice + 1 >= slices_) return std::numeric_limits<double>::infinity();
    return request_.WindowStartJulian + slice_ * static_cast<double>(slice + 1);
  }

  // Every satellite's buffers and prepared model freed on the workers (the
  // states are freed as each site's search ends): freed on the calling
  // thread, a whole catalogue's small blocks took longer than the last
  // slice's search.
  void Release() {
    pool_.Run(request_.ElementSets.size(), [this](std::size_t k) {
      prepared_[k] = Model{};
      for (auto& buffers : buffers_) std::vector<StreamItem>{}.swap(buffers[k]);
      if (k < queued_.size()) queued_[k] = StreamItem{};
    });
  }

  void StartBatch(std::size_t batch) {
    const std::size_t site = batch / slices_, slice = batch % slices_;
    pool_.Start(request_.ElementSets.size(),
                [this, batch, site, slice](std::size_t k) { Advance(batch, site, slice, k); });
  }

  // On a worker: satellite k's search at the site, on to its first listed
  // candidate rising at or after the slice's end.
  void Advance(std::size_t batch, std::size_t site, std::size_t slice, std::size_t k) {
    std::unique_ptr<SatelliteStream<Model>>& slot = states_[site & 1][k];
    // Made here, on the worker, when the site's search begins: made on the
    // calling thread, a whole catalogue's states were pages to clear before
    // any worker could start.
    if (slice == 0) slot = std::make_unique<SatelliteStream<Model>>();
    SatelliteStream<Model>& state = *slot;
    AdvanceState(batch, site, slice, k, state);
    if (slice + 1 < slices_) return;
    // The site's search of this satellite is over: the merge needs only its
    // counts, and the state is freed here, on the worker, while the others
    // still search.
    const SatelliteSearch& counts = Counts(state);
    SearchSummary& summary = summaries_[site & 1][k];
    summary.Evaluations = counts.Evaluations;
    summary.ModelFailed = counts.ModelFailed;
    summary.FailureTime = counts.FailureTime;
    summary.FailureReason = counts.FailureReason;
    slot.reset();
  }

  void AdvanceState(std::size_t batch, std::size_t site, std::size_t slice, std::size_t k,
                    SatelliteStream<Model>& state) {
    std::vector<StreamItem>& out = buffers_[batch & 1][k];
    out.clear();
    if (slice == 0) {
      if (site == 0) prepared_[k] = Prepared<Model>(request_.ElementSets[k]);
      state.Search = prepared_[k];
      if constexpr (std::is_same_v<Model, Sgp4Model>) {
        state.Sites = {PrepareRequestSite(request_.Sites[site])};
        BeginCompleteSearch(state.Search, state.Sites, window_, state.Complete);
      }
    }
    const double end = SliceEnd(slice);
    if (state.Cursor.Ended || (state.HaveAhead && state.AheadRise >= end)) return;
    state.HaveAhead = false;
    const ObserverSite observer = PrepareRequestSite(request_.Sites[site]);
    const std::uint64_t iterationsBefore = Counts(state).Iterations;
    SatelliteCandidate candidate;
    double step = slice_;
    for (;;) {
      StreamItem& item = out.emplace_back();
      if (!Next(state, observer, end, step, candidate)) {
        item.End = true;
        state.Cursor.Ended = true;
        item.Messages.swap(EndMessages(state));
        break;
      }
      item.Accepted = candidate.Accepted;
      item.LineNotes = candidate.LineNotes;
      item.Messages.swap(candidate.Messages);
      item.Pass = std::move(candidate.Pass);
      item.Pass.ElementSet = k;
      if (item.Accepted) {
        Finish(site, k, candidate.Places, item);
        if (item.Pass.Rise.Time >= end) {
          state.HaveAhead = true;
          state.AheadRise = item.Pass.Rise.Time;
          break;
        }
      }
    }
    iterations_.fetch_add(Counts(state).Iterations - iterationsBefore, std::memory_order_relaxed);
  }

  // The search's counters and failure: the site's part of the complete
  // search for SGP4, the stepping search's own for SGP.
  static SatelliteSearch& Counts(SatelliteStream<Model>& state) {
    if constexpr (std::is_same_v<Model, Sgp4Model>) {
      if (state.Found.empty()) state.Found.resize(1);
      return state.Found[0];
    }
    return state.Counts;
  }
  static std::vector<std::string>& EndMessages(SatelliteStream<Model>& state) {
    if constexpr (std::is_same_v<Model, Sgp4Model>) return Counts(state).EndMessages;
    return state.Cursor.Pending;
  }

  // The satellite's next candidate at the site; false at the end of its
  // sequence. SGP4's complete search is asked slice by slice, on past the
  // slice's end (by doubling steps) until it brings a pass rising at or
  // after that end or has searched the whole window.
  bool Next(SatelliteStream<Model>& state, const ObserverSite& observer, double end, double& step,
            SatelliteCandidate& candidate) {
    if constexpr (std::is_same_v<Model, Sgp4Model>) {
      while (state.CarryNext == state.Carry.size()) {
        state.Carry.clear();
        state.CarryNext = 0;
        if (state.CompleteOver) return false;
        double scanTo = state.ScannedTo < end ? end : state.ScannedTo + step;
        if (!(state.ScannedTo < end)) step *= 2.0;
        if (!(scanTo < request_.WindowStopJulian)) scanTo = HUGE_VAL;
        SatelliteSearch& found = Counts(state);
        found.Candidates.clear();
        CompleteSearchSlice(state.Search, state.Sites, window_, scanTo, state.Complete,
                            state.Found);
        state.ScannedTo = scanTo;
        for (SatelliteCandidate& c : Counts(state).Candidates) state.Carry.push_back(std::move(c));
        Counts(state).Candidates.clear();
        if (scanTo == HUGE_VAL) state.CompleteOver = true;
      }
      candidate = std::move(state.Carry[state.CarryNext++]);
      return true;
    } else {
      (void)end;
      (void)step;
      return NextCandidate(state.Search, observer, window_, state.Cursor, state.Counts, candidate);
    }
  }

  // The visibility and the bytes of a listed candidate, each from a fresh
  // copy of the prepared model, so that neither depends on what was asked of
  // a model before.
  void Finish(std::size_t site, std::size_t k, const PassPlaces& places, StreamItem& item) {
    const RequestSite& where = request_.Sites[site];
    if (VisibilityWanted(request_))
      item.Pass.Visibility = ListedPassVisibility(request_, site, prepared_[k], item.Pass, places);
    // A station's ranges and tracks, as the whole-site search fills them.
    if (request_.Ranges || request_.TrackStepSeconds > 0.0)
      FillStation(prepared_[k], PrepareRequestSite(request_.Sites[site]), request_, item.Pass);
    item.Listed = !request_.VisibleOnly || item.Pass.Visibility.Visible;
    if (!item.Listed || !calls_.Format) return;
    Model orbit = prepared_[k];
    const ObserverSite observer = PrepareRequestSite(where);
    const LookAtTime look = [&orbit, &observer](double julianDate, double& azimuth,
                                                double& elevation) {
      Vector4 position;
      int notes = 0;
      std::string failure;
      if (!orbit.Position(julianDate, position, notes, failure)) return false;
      SiteAt at = ObserverPositionAt(observer, orbit.EpochJulian(), orbit.EpochGreenwichAngle(),
                                     julianDate);
      LookComponents c = LookFrom(observer, at, position);
      azimuth = AzimuthFrom(c.South, c.East);
      elevation = c.Elevation;
      return true;
    };
    calls_.Format(site, item.Pass, look, item.Bytes);
  }

  void Messages(std::size_t site, const std::vector<std::string>& messages) {
    if (!calls_.Message) return;
    for (const std::string& text : messages) calls_.Message(site, text);
  }

  // From the satellite's place in the batch's buffer, the messages up to its
  // next listed candidate, which goes into the queue.
  void PushNext(std::size_t batch, std::size_t site, std::size_t k) {
    Cursor& cursor = cursors_[k];
    if (cursor.Batch != batch) cursor = Cursor{batch, 0};
    std::vector<StreamItem>& items = buffers_[batch & 1][k];
    while (cursor.Position < items.size()) {
      StreamItem& item = items[cursor.Position++];
      Messages(site, item.Messages);
      if (item.End) return;
      if (item.Accepted) {
        const double rise = item.Pass.Rise.Time;
        queued_[k] = std::move(item);
        queue_.push_back(Pending{rise, sequence_++, k});
        std::push_heap(queue_.begin(), queue_.end(), LaterOut{});
        return;
      }
    }
    // The workers always leave a satellite's next listed candidate or its
    // end where the merge will look; anything else would lose passes.
    throw std::logic_error("schedule stream: a satellite's next pass was not searched");
  }

  void Merge(std::size_t batch) {
    const std::size_t site = batch / slices_, slice = batch % slices_;
    if (slice == 0) {
      if (calls_.SiteBegins) calls_.SiteBegins(site);
      queue_.clear();
      sequence_ = 0;
      cursors_.assign(request_.ElementSets.size(), Cursor{});
      queued_.resize(request_.ElementSets.size());
      // First scan: the first listed pass of every satellite.
      for (std::size_t k = 0; k < request_.ElementSets.size(); ++k) PushNext(batch, site, k);
    }
    const double end = SliceEnd(slice);
    while (!queue_.empty() && queue_.front().RiseTime < end) {
      std::pop_heap(queue_.begin(), queue_.end(), LaterOut{});
      const Pending next = queue_.back();
      queue_.pop_back();
      const StreamItem& item = queued_[next.ElementSet];
      if (calls_.Message)
        for (int n = 0; n < item.LineNotes; ++n)
          calls_.Message(site, std::string(PowerMessageText));
      if (item.Listed) {
        ++totals_.Passes;
        if (calls_.Pass) calls_.Pass(site, item.Pass, item.Bytes);
      }
      PushNext(batch, site, next.ElementSet);
    }
    if (slice + 1 == slices_) {
      std::vector<SearchWarning> warnings;
      for (std::size_t k = 0; k < request_.ElementSets.size(); ++k) {
        const SearchSummary& counts = summaries_[site & 1][k];
        totals_.Evaluations += counts.Evaluations;
        if (counts.ModelFailed)
          warnings.push_back(SearchWarning{k, counts.FailureTime, counts.FailureReason});
      }
      if (calls_.SiteEnds) calls_.SiteEnds(site, warnings);
    }
  }

  struct Cursor {
    std::size_t Batch = static_cast<std::size_t>(-1);
    std::size_t Position = 0;
  };

  const ScheduleRequest& request_;
  WorkerPool& pool_;
  const ScheduleStreamCalls& calls_;
  const SearchWindow window_;
  std::size_t slices_ = 1;
  double slice_ = 1.0;
  std::vector<Model> prepared_;
  std::vector<std::unique_ptr<SatelliteStream<Model>>> states_[2];  // by site, alternately
  std::vector<SearchSummary> summaries_[2];                         // by site, alternately
  std::vector<std::vector<StreamItem>> buffers_[2];                 // by batch, alternately
  std::vector<Pending> queue_;                                      // a heap on LaterOut
  std::uint64_t sequence_ = 0;
  std::vector<Cursor> cursors_;
  std::vector<StreamItem> queued_;  // each satellite's queued pass
  std::atomic<std::uint64_t> iterations_{0};
  ScheduleStreamTotals totals_;
};

}  // namespace

double DefaultSliceDays(const ScheduleRequest& request) {
  // Enough satellite-days in a slice that the workers' share of it dwarfs
  // its start and end; short enough that a slice's passes stay few.
  const double sets = static_cast<double>(std::max<std::size_t>(request.ElementSets.size(), 1));
  return std::max(0.25, 2000.0 / sets);
}

ScheduleStreamTotals StreamSchedule(const ScheduleRequest& request, WorkerPool& pool,
                                    const ScheduleStreamCalls& calls, double sliceDays) {
  if (!(sliceDays > 0.0) || !std::isfinite(sliceDays)) sliceDays = DefaultSliceDays(request);
  switch (request.Model) {
    case OrbitModel::Sgp:
      return Streamer<SgpModel>(request, pool, calls, sliceDays).Run();
    case OrbitModel::Sgp4:
      return Streamer<Sgp4Model>(request, pool, calls, sliceDays).Run();
  }
  return {};
}
