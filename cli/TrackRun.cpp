#include "cli/TrackRun.h"

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/BatchRun.h"
#include "cli/WindowTimes.h"
#include "formats/PassFields.h"
#include "host/LineSocket.h"
#include "host/StopSignals.h"
#include "model/Numeric.h"
#include "search/Schedule.h"
#include "search/Station.h"
#include "search/Track.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int ExitUsage = 2;
constexpr int ExitNoPass = 1;
constexpr double SecondsPerDay = 86400.0;
constexpr double UnixEpochJulian = 2440587.5;
constexpr auto RetryInterval = std::chrono::seconds(5);  // real time, whatever the speed
constexpr int ConnectMilliseconds = 2000;
constexpr int ReplyMilliseconds = 2000;
constexpr double SearchChunkDays = 2.0;
constexpr double SearchHorizonDays = 31.0;
constexpr double PathPoints = 86400.0;  // of a rotator's path at most

// The run's clock: from the start time (now, or --start) it runs Speed
// times as fast as the real one.
struct TrackClock {
  double StartJulian = 0.0;
  double Speed = 1.0;
  SteadyClock::time_point WallStart = SteadyClock::now();

  double Now() const {
    double seconds = std::chrono::duration<double>(SteadyClock::now() - WallStart).count();
    return StartJulian + seconds * Speed / SecondsPerDay;
  }
  SteadyClock::time_point WallAt(double julianDate) const {
    double seconds = (julianDate - StartJulian) * SecondsPerDay / Speed;
    return WallStart + std::chrono::duration_cast<SteadyClock::duration>(
                           std::chrono::duration<double>(seconds));
  }
  // Sleeps until the run's clock shows julianDate or a stop signal comes;
  // false on the signal.
  bool SleepUntil(double julianDate) const { return SleepUnlessStopped(WallAt(julianDate)); }
};

double SystemJulianNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1.0e-9;
  return UnixEpochJulian + seconds / SecondsPerDay;
}

// Fixed decimals in the C locale, whatever the program's locale says: the
// daemons read a point.
std::string Fixed(double value, int decimals) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string out(text, result.ptr);
  if (out.size() > 1 && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos)
    out.erase(0, 1);
  return out;
}

bool ReadNumber(const std::string& text, double& value) {
  std::size_t first = text.find_first_not_of(" \t");
  std::size_t last = text.find_last_not_of(" \t");
  if (first == std::string::npos) return false;
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// One daemon of Hamlib's network protocol: a connection kept up in the
// background of the run. A lost or refused connection is told once, then
// tried again every 5 s while the tracking goes on.
class Daemon {
 public:
  Daemon(std::string name, std::string address, std::string host, std::string port,
         std::ostream& errors)
      : name_(std::move(name)),
        address_(std::move(address)),
        host_(std::move(host)),
        port_(std::move(port)),
        errors_(errors) {}

  bool Wanted() const { return !host_.empty(); }
  bool Connected() const { return socket_.Connected(); }
  // Connects when it is time to try; true when connected. fresh is set on
  // a new connection (the rotator is then told its position again).
  bool Ready(bool& fresh) {
    fresh = false;
    if (!Wanted()) return false;
    if (socket_.Connected()) return true;
    if (SteadyClock::now() < nextAttempt_) return false;
    std::string reason;
    if (!socket_.Connect(host_, port_, ConnectMilliseconds, reason)) {
      Lost(reason);
      return false;
    }
    if (down_) errors_ << "zenplan: " << name_ << " " << address_ << ": connected again\n";
    down_ = false;
    fresh = true;
    return true;
  }
  // Sends a command and reads `lines` reply lines; false when the
  // connection failed (told, and closed) or the daemon answered with an
  // error report (in refusal).
  bool Ask(const std::string& command, int lines, std::vector<std::string>& reply,
           std::string& refusal) {
    reply.clear();
    refusal.clear();
    std::string reason;
    if (!socket_.SendLine(command, ReplyMilliseconds, reason)) {
      Lost(reason);
      return false;
    }
    for (int k = 0; k < lines; ++k) {
      std::string line;
      if (!socket_.ReadLine(line, ReplyMilliseconds, reason)) {
        Lost(reason);
        return false;
      }
      // "RPRT n" ends every reply that sets a value, and replaces the
      // values of one that fails.
      if (line.rfind("RPRT", 0) == 0) {
        double code = 0.0;
        if (!ReadNumber(line.substr(4), code)) {
          Lost("a reply that is not the daemon protocol");
          return false;
        }
        if (code != 0.0) {
          refusal = line;
          return false;
        }
        break;
      }
      reply.push_back(line);
    }
    return true;
  }
  void Close() { socket_.Close(); }
  const std::string& Name() const { return name_; }

 private:
  void Lost(const std::string& reason) {
    socket_.Close();
    nextAttempt_ = SteadyClock::now() + RetryInterval;
    if (!down_)
      errors_ << "zenplan: " << name_ << " " << address_ << ": " << reason
              << "; trying again every 5 s\n";
    down_ = true;
  }

  std::string name_, address_, host_, port_;
  std::ostream& errors_;
  LineSocket socket_;
  SteadyClock::time_point nextAttempt_{};
  bool down_ = false;
};

std::string Clock(double seconds) {
  long whole = std::lround(std::ceil(seconds));
  if (whole < 0) whole = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

std::string Column(const std::string& text, std::size_t width) {
  return text.size() >= width ? " " + text : std::string(width - text.size() + 1, ' ') + text;
}

// A pass as the tracking follows it: whole, however many search chunks it
// runs through. RiseBefore: already up where the search began (the rise is
// that moment, the true one further back); SetAfter: still up where the
// search ends (the set is that moment, the true one further on).
struct WholePass {
  ScheduledPass Pass;
  bool RiseBefore = false;
  bool SetAfter = false;
};

std::vector<ScheduleEntry> SearchChunk(const ScheduleRequest& base, double start, double stop) {
  ScheduleRequest request = base;
  request.WindowStartJulian = start;
  request.WindowStopJulian = stop;
  std::vector<SiteSchedule> schedules = SearchSchedule(request);
  return std::move(schedules.front().Entries);
}

// The search gives a pass that runs on past its window's edge (by more than
// the day it looks beyond) that edge itself as the end, with the note UP.
bool EndAtEdge(const ScheduledPass& pass, const LookPoint& end, double edge) {
  return pass.Note == "UP " && end.Time == edge;
}

// The piece of a span above the mask that runs across `edge`, searched in
// [start, stop). Pieces are asked for above the mask alone and of any
// length: the thresholds are the whole pass's to meet, not each piece's.
bool PieceAcross(const ScheduleRequest& base, double start, double stop, double edge,
                 ScheduledPass& piece) {
  ScheduleRequest request = base;
  request.MinimumElevationRadians = request.MaskAngleRadians;
  request.MinimumDurationDays = 0.0;
  for (const ScheduleEntry& entry : SearchChunk(request, start, stop))
    if (!entry.IsMessage && entry.Pass.Rise.Time <= edge && entry.Pass.Set.Time >= edge) {
      piece = entry.Pass;
      return true;
    }
  return false;
}

void JoinHighest(ScheduledPass& pass, const ScheduledPass& piece) {
  if (piece.Closest.Elevation > pass.Closest.Elevation) pass.Closest = piece.Closest;
}

// The first pass of the set at the site that has not yet set at `from`,
// searched a couple of days at a time; false when there is none before
// `until`. A pass longer than a chunk is joined across the chunks' edges,
// so its rise and set are its own (or the search's start and end, said so).
bool NextPass(const ScheduleRequest& base, double from, double until, WholePass& found) {
  for (double start = from; start < until; start += SearchChunkDays) {
    const double stop = std::min(start + SearchChunkDays, until);
    for (const ScheduleEntry& entry : SearchChunk(base, start, stop)) {
      if (entry.IsMessage || !(entry.Pass.Set.Time > from)) continue;
      found = WholePass{entry.Pass, false, false};
      ScheduledPass& pass = found.Pass;
      // Back to its rise: up at a later chunk's start, it rose in an
      // earlier one (where its first part kept under the minimum elevation).
      bool riseAtEdge = EndAtEdge(entry.Pass, entry.Pass.Rise, start);
      for (double edge = start; riseAtEdge && edge > from; edge -= SearchChunkDays) {
        ScheduledPass piece;
        if (!PieceAcross(base, edge - SearchChunkDays, edge, edge, piece)) break;
        pass.Rise = piece.Rise;
        JoinHighest(pass, piece);
        riseAtEdge = EndAtEdge(piece, piece.Rise, edge - SearchChunkDays);
      }
      found.RiseBefore = riseAtEdge && pass.Rise.Time == from;
      // On to its set, chunk by chunk.
      bool setAtEdge = EndAtEdge(entry.Pass, entry.Pass.Set, stop);
      for (double edge = stop; setAtEdge && edge < until;) {
        const double next = std::min(edge + SearchChunkDays, until);
        ScheduledPass piece;
        if (!PieceAcross(base, edge, next, edge, piece)) break;
        pass.Set = piece.Set;
        JoinHighest(pass, piece);
        setAtEdge = EndAtEdge(piece, piece.Set, next);
        edge = next;
      }
      found.SetAfter = setAtEdge && pass.Set.Time == until;
      return true;
    }
  }
  return false;
}

}  // namespace

int RunTrack(const BatchOptions& options, std::ostream& output, std::ostream& errors) {
  auto usage = [&](const std::string& line) {
    errors << UsageErrorLine(line) << '\n';
    return ExitUsage;
  };

  TrackClock clock;
  if (const char* speed = std::getenv("ZEN_TRACK_SPEED"); speed && *speed) {
    char* end = nullptr;
    clock.Speed = std::strtod(speed, &end);
    if (*end != '\0' || !(clock.Speed > 0.0) || clock.Speed > 100000.0)
      return usage("ZEN_TRACK_SPEED: '" + std::string(speed) +
                   "' is not a speed above 0 and up to 100000");
  }
  // Times in the batch run's forms ("now", seconds, offsets; --until also
  // "+2h" after the start), UTC where no offset is given.
  std::string problem;
  clock.StartJulian = SystemJulianNow();
  const auto nowUnix =
      static_cast<std::int64_t>(std::floor((clock.StartJulian - UnixEpochJulian) * SecondsPerDay));
  WindowTime start, time;
  if (!WindowTimeAt(nowUnix, start, problem)) return usage("the clock: " + problem);
  if (!options.StartText.empty()) {
    if (!ParseStartTime(options.StartText, nullptr, nowUnix, start, problem))
      return usage("--start: '" + options.StartText + "' " + problem);
    clock.StartJulian = start.Julian;
  }
  double until = clock.StartJulian + SearchHorizonDays;
  if (!options.UntilText.empty()) {
    if (!ParseStopTime(options.UntilText, nullptr, nowUnix, start, time, problem))
      return usage("--until: '" + options.UntilText + "' " + problem);
    if (!(time.Julian > clock.StartJulian))
      return usage("--until: " + IsoTimeText(time.Julian) + " is not after the start");
    until = time.Julian;
  }
  std::string rotHost, rotPort, rigHost, rigPort, reason;
  if (!options.Rotctld.empty() && !SplitHostPort(options.Rotctld, rotHost, rotPort, reason))
    return usage("--rotctld: '" + options.Rotctld + "' " + reason);
  if (!options.Rigctld.empty() && !SplitHostPort(options.Rigctld, rigHost, rigPort, reason))
    return usage("--rigctld: '" + options.Rigctld + "' " + reason);

  ScheduleRequest request;
  if (int code = LoadRequestInputs(options, {options.TrackSelect}, "--track", request, errors))
    return code;
  // The same satellite from several files: its newest set. Several
  // satellites: the choice is not clear.
  std::size_t chosen = 0;
  for (std::size_t k = 1; k < request.ElementSets.size(); ++k) {
    if (request.ElementSets[k].Catalogue != request.ElementSets[0].Catalogue)
      return usage("--track: '" + options.TrackSelect + "' names " +
                   std::to_string(request.ElementSets.size()) +
                   " satellites; name one by its catalogue number");
    if (request.ElementSets[k].Numbers.EpochJulian >
        request.ElementSets[chosen].Numbers.EpochJulian)
      chosen = k;
  }
  request.ElementSets = {request.ElementSets[chosen]};
  request.Sites.resize(1);
  request.MinimumElevationRadians = DegreesToRadians(options.MinimumElevationDegrees);
  request.MaskAngleRadians = DegreesToRadians(options.MaskDegrees);
  request.MinimumDurationDays = options.MinimumDurationMinutes / 1440.0;
  request.Model = options.ModelGiven ? options.Model : OrbitModel::Sgp4;
  request.Jobs = 1;
  TrackHandle track = PrepareTrack(request);
  const RotatorRange range{options.RotatorLow, options.RotatorHigh};
  const double frequencyHz = options.FrequencyMHz * 1.0e6;
  const std::string satellite = ElementSetName(request.ElementSets[0]);
  const std::string site = [&] {
    std::string name = Cp437TextAsUtf8(request.Sites[0].Name.View());
    std::size_t last = name.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : name.substr(0, last + 1);
  }();

  HoldStopSignals();
  clock.WallStart = SteadyClock::now();
  Daemon rotator("rotctld", options.Rotctld, rotHost, rotPort, errors);
  Daemon rig("rigctld", options.Rigctld, rigHost, rigPort, errors);
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  auto stopped = [&] {
    rotator.Close();
    rig.Close();
    if (terminal) output << '\n';
    output.flush();
    return 128 + StopSignalNoted();
  };

  std::vector<std::string> reply;
  std::string refusal;
  bool refusalTold = false;
  // Tells the rotator a position; the daemon's refusal is told once a pass.
  auto point = [&](double azimuth, double elevation) {
    if (!rotator.Connected()) return false;
    bool ok = rotator.Ask("P " + Fixed(azimuth, 2) + " " + Fixed(elevation, 2), 1, reply, refusal);
    if (!ok && !refusal.empty() && !refusalTold) {
      errors << "zenplan: rotctld " << options.Rotctld << ": P " << Fixed(azimuth, 2) << " "
             << Fixed(elevation, 2) << " refused: " << refusal << '\n';
      refusalTold = true;
    }
    return ok;
  };
  bool fresh = false;
  rotator.Ready(fresh);
  rig.Ready(fresh);

  for (int done = 0; done < options.Passes;) {
    double now = clock.Now();
    if (now >= until) break;
    WholePass whole;
    if (!NextPass(request, now, until, whole)) {
      if (!options.UntilText.empty() && done > 0) break;
      errors << "zenplan: " << satellite << ": no pass over " << site << " before "
             << IsoTimeText(until) << '\n';
      return ExitNoPass;
    }
    const ScheduledPass& pass = whole.Pass;
    refusalTold = false;
    // Decided from the whole pass before it rises: the way round. A point a
    // second, or fewer for a pass longer than a day (one that slow moves
    // little between them).
    const double pathStep =
        std::max(1.0, std::ceil((pass.Set.Time - pass.Rise.Time) * SecondsPerDay / PathPoints));
    RotatorPath path =
        PassRotatorPath(*track, 0, 0, pass.Rise.Time, pass.Set.Time, range, pathStep);
    output << "Next pass of " << satellite << " over " << site << ": rise "
           << (whole.RiseBefore ? "before " : "") << IsoTimeText(pass.Rise.Time) << " at azimuth "
           << Fixed(RadiansToDegrees(pass.Rise.Azimuth), 1) << ", highest "
           << Fixed(RadiansToDegrees(pass.Closest.Elevation), 1) << " degrees at "
           << IsoTimeText(pass.Closest.Time) << ", set " << (whole.SetAfter ? "after " : "")
           << IsoTimeText(pass.Set.Time) << '\n'
           << std::flush;

    // The countdown, with the turn to the rise a lead before it.
    const double leadAt = pass.Rise.Time - options.LeadSeconds / SecondsPerDay;
    bool leadSent = false;
    double lastAzimuth = 0.0, lastElevation = 0.0;
    bool sentAny = false;
    for (;;) {
      now = clock.Now();
      if (now >= pass.Rise.Time) break;
      bool ready = rotator.Ready(fresh);
      if (fresh) leadSent = false;
      if (ready && !leadSent && now >= leadAt && !path.Azimuths.empty()) {
        if (point(path.Azimuths.front(), path.Elevations.front())) {
          output << "Turning to the rise: azimuth " << Fixed(path.Azimuths.front(), 2)
                 << ", elevation " << Fixed(path.Elevations.front(), 2) << '\n';
          lastAzimuth = path.Azimuths.front();
          lastElevation = path.Elevations.front();
          sentAny = true;
        }
        leadSent = true;
      }
      rig.Ready(fresh);
      double left = (pass.Rise.Time - now) * SecondsPerDay;
      if (terminal)
        output << "\rRises in " << Clock(left) << std::flush;
      else if (std::fmod(std::ceil(left), 60.0) == 0.0 || left < 1.0)
        output << "Rises in " << Clock(left) << '\n' << std::flush;
      // The next whole second of the countdown, or the lead's moment.
      double next = pass.Rise.Time - (std::ceil(left) - 1.0) / SecondsPerDay;
      if (!leadSent && leadAt > now && leadAt < next) next = leadAt;
      if (!clock.SleepUntil(std::min(next, pass.Rise.Time))) return stopped();
    }
    if (terminal) output << '\n';

    output << "time                      azimuth elevation    range_km range_rate_km_s";
    if (frequencyHz > 0.0) output << "  doppler_hz";
    if (rotator.Wanted()) output << " rotator_az rotator_el";
    if (rig.Wanted()) output << "     rig_hz";
    output << '\n' << std::flush;
    // A line every whole second of the pass. Where the devices take longer
    // than a second of the run's clock to answer (a fast clock), the
    // seconds already gone are passed over: the rotator and the rig are
    // always told where the satellite is now, never fall behind.
    auto unixSeconds = [](double julianDate) {
      return (julianDate - UnixEpochJulian) * SecondsPerDay;
    };
    for (double second = std::ceil(unixSeconds(pass.Rise.Time));;
         second = std::max(second + 1.0, std::floor(unixSeconds(clock.Now())))) {
      double t = UnixEpochJulian + second / SecondsPerDay;
      if (t > pass.Set.Time || t >= until) break;
      if (!clock.SleepUntil(t)) return stopped();
      StationPoint look;
      if (!TrackStation(*track, 0, 0, t, look)) continue;
      std::string line = IsoTimeText(t);
      line += Column(Fixed(RadiansToDegrees(look.Azimuth), 2), 8);
      line += Column(Fixed(RadiansToDegrees(look.Elevation), 2), 9);
      line += Column(Fixed(look.RangeKm, 3), 11);
      line += Column(Fixed(look.RangeRateKmPerS, 6), 15);
      const double doppler = DopplerHz(frequencyHz, look.RangeRateKmPerS);
      if (frequencyHz > 0.0) line += Column(Fixed(doppler, 1), 11);
      if (rotator.Wanted()) {
        std::string shown[2] = {"-", "-"};
        if (rotator.Ready(fresh)) {
          if (fresh) sentAny = false;
          // The path's point for this second: the way round it was decided.
          std::size_t at = static_cast<std::size_t>(
              std::lround(std::max(0.0, (t - pass.Rise.Time) * SecondsPerDay / pathStep)));
          double azimuth = path.Azimuths.empty()
                               ? RadiansToDegrees(look.Azimuth)
                               : path.Azimuths[std::min(at, path.Azimuths.size() - 1)];
          // Between the path's points the satellite's own azimuth, placed
          // on the path's turn.
          double own = RadiansToDegrees(look.Azimuth);
          azimuth = own + 360.0 * std::round((azimuth - own) / 360.0);
          double elevation = RotatorElevation(RadiansToDegrees(look.Elevation));
          if (!sentAny || std::fabs(azimuth - lastAzimuth) >= options.RotatorStepDegrees ||
              std::fabs(elevation - lastElevation) >= options.RotatorStepDegrees) {
            if (point(azimuth, elevation)) {
              lastAzimuth = azimuth;
              lastElevation = elevation;
              sentAny = true;
            }
          }
          double readAzimuth = 0.0, readElevation = 0.0;
          if (rotator.Connected() && rotator.Ask("p", 2, reply, refusal) && reply.size() == 2 &&
              ReadNumber(reply[0], readAzimuth) && ReadNumber(reply[1], readElevation)) {
            shown[0] = Fixed(readAzimuth, 2);
            shown[1] = Fixed(readElevation, 2);
          }
        }
        line += Column(shown[0], 10);
        line += Column(shown[1], 10);
      }
      if (rig.Wanted()) {
        std::string shown = "-";
        if (rig.Ready(fresh)) {
          // The downlink as heard at the site; the rig's own reading is shown.
          double tuned = std::nearbyint(frequencyHz + doppler);
          double read = 0.0;
          if (rig.Ask("F " + Fixed(tuned, 0), 1, reply, refusal) && rig.Connected() &&
              rig.Ask("f", 1, reply, refusal) && reply.size() == 1 && ReadNumber(reply[0], read))
            shown = Fixed(read, 0);
        }
        line += Column(shown, 10);
      }
      output << line << '\n' << std::flush;
    }
    // Still up at --until (or the search's horizon): the run ends there,
    // the rotator left on the satellite.
    if (pass.Set.Time >= until) {
      output << "Tracking window ended at " << IsoTimeText(until) << " with " << satellite
             << " still up\n";
      break;
    }
    if (clock.Now() >= until) break;
    output << "Pass ended at " << IsoTimeText(pass.Set.Time) << '\n';
    if (options.Park && rotator.Ready(fresh) && point(options.ParkAzimuth, options.ParkElevation))
      output << "Parked at azimuth " << Fixed(options.ParkAzimuth, 2) << ", elevation "
             << Fixed(options.ParkElevation, 2) << '\n';
    output << std::flush;
    ++done;
    // The next search begins after this set.
    if (!clock.SleepUntil(pass.Set.Time + 1.0 / SecondsPerDay)) return stopped();
  }
  rotator.Close();
  rig.Close();
  output.flush();
  if (!output) return ErrDiskWrite;
  return 0;
}
