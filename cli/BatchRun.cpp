#include "cli/BatchRun.h"

#include <cmath>
#include <cstdlib>
#include <istream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <vector>

#include "base/BuildVersion.h"
#include "base/TextLines.h"
#include "cli/InputFiles.h"
#include "cli/WindowTimes.h"
#include "elements/Omm.h"
#include "formats/CalendarFormat.h"
#include "formats/CsvFormat.h"
#include "formats/Html.h"
#include "formats/JsonFormat.h"
#include "formats/PassFields.h"
#include "formats/Report.h"
#include "formats/StreamWriters.h"
#include "formats/TextFormat.h"
#include "host/Fetch.h"
#include "host/Files.h"
#include "host/Signals.h"
#include "model/Numeric.h"
#include "search/Schedule.h"
#include "search/ScheduleStream.h"
#include "search/SitePlan.h"
#include "search/Track.h"
#include "search/WorkerPool.h"

namespace {

constexpr int ExitUsage = 2;
constexpr int ExitUnreadableSite = ErrInvalidNumeric;
constexpr int ExitServiceUnavailable = 69;  // EX_UNAVAILABLE: an element service failed
constexpr int ExitInternal = 70;            // EX_SOFTWARE: a model this build lacks

std::string EntryName(const RequestElementSet& set) {
  std::string name = ElementSetName(set);
  std::string number = Cp437TextAsUtf8(set.Catalogue);
  std::size_t first = number.find_first_not_of(' ');
  return first == std::string::npos ? name : name + " (" + number.substr(first) + ")";
}

// An output stream in large writes through a host replacement; the first
// write that fails is kept and the stream goes bad.
class ReplacementBuffer : public std::streambuf {
 public:
  explicit ReplacementBuffer(HostReplacement& file) : file_(file), buffer_(1 << 20) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  int Failure(std::string& reason) const {
    reason = reason_;
    return failure_;
  }

 protected:
  int overflow(int c) override {
    if (!Drain()) return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    if (failure_ == 0 && size > 0)
      failure_ = file_.Append(std::string_view(pbase(), size), reason_);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return failure_ == 0;
  }
  HostReplacement& file_;
  std::vector<char> buffer_;
  int failure_ = 0;
  std::string reason_;
};

std::unique_ptr<std::iostream> OpenScratch() {
  std::string reason;
  std::unique_ptr<std::iostream> file = OpenScratchFile(reason);
  if (!file) throw std::runtime_error("cannot make a scratch file for the page: " + reason);
  return file;
}

// The writer that streams the format (a plan of the antenna goes over it).
std::unique_ptr<StreamWriter> StreamWriterFor(const BatchOptions& options,
                                              const ScheduleRequest& request, std::ostream& out) {
  switch (options.Format) {
    case OutputFormat::Report:
      return ReportStreamWriter(request, false, out);
    case OutputFormat::Text:
      return ReportStreamWriter(request, true, out);
    case OutputFormat::Csv:
      return CsvStreamWriter(request, out);
    case OutputFormat::Json:
      return JsonStreamWriter(request, out);
    case OutputFormat::Html:
      return HtmlStreamWriter(request, out, OpenScratch);
    case OutputFormat::Calendar:
      return CalendarStreamWriter(request, std::string("zenplan ") + ZenVersionText(), out);
  }
  throw std::logic_error("no writer for the format");
}

// The run's error lines, each giving the exit status. File names and typed
// values may hold control characters: the line shows them escaped, so it
// stays one line and cannot drive the terminal.
struct FailLine {
  std::ostream& Errors;
  int operator()(int code, const std::string& line) const {
    Errors << "zenplan: " << ControlsEscaped(line) << '\n';
    return code;
  }
};
struct UsageLine {
  std::ostream& Errors;
  int operator()(const std::string& line) const {
    Errors << UsageErrorLine(line) << '\n';
    return ExitUsage;
  }
};

}  // namespace

int LoadRequestInputs(const BatchOptions& options, const std::vector<std::string>& select,
                      const std::string& selectOption, ScheduleRequest& request,
                      std::ostream& errors) {
  const FailLine fail{errors};
  const UsageLine usage{errors};
  std::string bytes;
  FileError fileError;
  if (!options.SitesFile.empty()) {
    if (!ReadInputFile(options.SitesFile, bytes, fileError))
      return fail(fileError.Code, "cannot read " + options.SitesFile + ": " + fileError.Reason);
    SiteLineError siteError;
    if (!SitesFromText(bytes, request.Sites, siteError)) {
      if (siteError.LineNumber == 0)
        return fail(ExitUnreadableSite, options.SitesFile + ": no site line");
      return fail(ExitUnreadableSite, options.SitesFile + " line " +
                                          std::to_string(siteError.LineNumber) + ": the " +
                                          std::string(siteError.Field) + " cannot be read");
    }
  }
  for (const CommandLineSite& given : options.Sites) {
    RequestSite site;
    std::string problem;
    if (!SiteFromCommandLine(given, site, problem)) return usage("--site: " + problem);
    request.Sites.push_back(site);
  }

  // Every source is read (or fetched) before anything is searched or
  // written, so a failed fetch leaves --output as it was.
  // A whole catalogue is read on every core.
  WorkerPool pool(ResolveJobs(options.Jobs));
  std::vector<RequestElementSet> all;
  for (const std::string& given : options.ElementFiles) {
    // A URL is named everywhere (messages, the page, the tables) without its
    // password and with its control characters escaped.
    const bool url = IsFetchUrl(given);
    const std::string source = url ? UrlForDisplay(given) : given;
    if (url) {
      FetchOptions fetch = DefaultFetchOptions();
      fetch.CacheDirectory = options.CacheDirectory;
      fetch.Refresh = options.Refresh;
      // A body is used (and cached) only when it holds element sets: a
      // sign-in page or an error text served with 200 is a failed fetch.
      // A body cut short by a closed connection would lose its last sets.
      fetch.Accept = [](std::string_view body, std::string& reason) {
        return ElementTextUsable(body, reason) && ElementTextComplete(body, reason);
      };
      FetchResult fetched = FetchUrl(given, fetch);
      if (!fetched.Ok)
        return fail(ExitServiceUnavailable,
                    "cannot fetch " + source + ": " + ControlsEscaped(fetched.Reason));
      if (!fetched.Warning.empty())
        errors << "zenplan: warning: " << source << ": " << ControlsEscaped(fetched.Warning)
               << '\n';
      bytes = std::move(fetched.Body);
    } else if (!ReadInputFile(source, bytes, fileError)) {
      return fail(fileError.Code, "cannot read " + source + ": " + fileError.Reason);
    }
    ElementSourceRead read = ElementSetsFromSource(bytes, source, all, &pool);
    for (const std::string& error : read.Errors)
      errors << "zenplan: warning: " << error << "; left out\n";
  }
  std::string unmatched;
  std::vector<std::string> prefixChoices;
  if (select.empty()) {
    request.ElementSets = std::move(all);  // a whole catalogue is not copied
  } else if (!SelectElementSets(all, select, request.ElementSets, unmatched, &prefixChoices)) {
    return usage(selectOption + ": '" + unmatched + "' names no element set");
  }
  if (request.ElementSets.empty()) return usage("--elements: no element set in the files given");
  for (const std::string& line : prefixChoices)
    errors << "zenplan: " << selectOption << ": " << ControlsEscaped(line) << '\n';
  // Used as read, as the screens use them; named so it can be mended.
  std::vector<char> failing(request.ElementSets.size(), 0);
  pool.Run(failing.size(), [&](std::size_t k) {
    const RequestElementSet& set = request.ElementSets[k];
    failing[k] = !set.FromOmm && ChecksumFails(set) ? 1 : 0;
  });
  for (std::size_t k = 0; k < failing.size(); ++k) {
    const RequestElementSet& set = request.ElementSets[k];
    if (failing[k])
      errors << "zenplan: warning: " << ControlsEscaped(set.SourceFile) << " line " << set.FirstLine
             << ": " << EntryName(set) << " fails its checksum; used as read\n";
  }

  return 0;
}

int RunBatch(const BatchOptions& options, const ClockReading& utcNow, std::ostream& output,
             std::ostream& errors) {
  const FailLine fail{errors};
  const UsageLine usage{errors};

  // An end signal takes the unfinished temporaries (the output's, a cache
  // entry's) with it.
  WatchEndSignals();

  // The zone first: the window's times may be on its clock.
  OutputZone zone;
  const OutputZone* zoneGiven = nullptr;
  if (!options.TimeZone.empty()) {
    std::string reason;
    bool found = false;
    if (options.TimeZone == "local") {
      const char* variable = std::getenv("TZ");
      found = OutputZone::FindLocal(variable ? variable : "", zone, reason);
    } else {
      found = OutputZone::Find(options.TimeZone, zone, reason);
    }
    if (!found) return usage("--tz: '" + options.TimeZone + "' " + reason);
    zoneGiven = &zone;
  }

  // The window next: a wrong value is told before any file is read.
  const std::int64_t nowUnix =
      (DaysFromCivil(utcNow.Year, utcNow.Month, utcNow.Day) * 24 + utcNow.Hour) * 3600 +
      utcNow.Minute * 60 + utcNow.Second;
  WindowTime start, stop;
  std::string problem;
  if (options.StartText.empty()) {
    start = DefaultWindowStart(utcNow.Year, utcNow.Month, utcNow.Day, utcNow.Hour);
  } else if (!ParseStartTime(options.StartText, zoneGiven, nowUnix, start, problem)) {
    return usage("--start: '" + options.StartText + "' " + problem);
  }
  if (!options.StopText.empty()) {
    if (!ParseStopTime(options.StopText, zoneGiven, nowUnix, start, stop, problem))
      return usage("--stop: '" + options.StopText + "' " + problem);
  } else if (!options.StartText.empty()) {
    stop = DayAfter(start);
  } else {
    stop = DefaultWindowStop(utcNow.Year, utcNow.Month, utcNow.Day, utcNow.Hour);
  }
  if (!(stop.Julian > start.Julian))
    return usage(
        "--stop: " + (zoneGiven ? IsoSecondText(stop.Julian, zoneGiven) : stop.Text.Str()) +
        " is not after the start " +
        (zoneGiven ? IsoSecondText(start.Julian, zoneGiven) : start.Text.Str()));

  ScheduleRequest request;
  if (int code = LoadRequestInputs(options, options.Select, "--select", request, errors))
    return code;
  std::string bytes;
  FileError fileError;
  if (!options.MagnitudesFile.empty()) {
    if (!ReadInputFile(options.MagnitudesFile, bytes, fileError))
      return fail(fileError.Code,
                  "cannot read " + options.MagnitudesFile + ": " + fileError.Reason);
    int badLine = 0;
    if (!StandardMagnitudesFromText(bytes, request.ElementSets, request.StandardMagnitudes,
                                    badLine))
      return usage("--magnitudes: " + options.MagnitudesFile + " line " + std::to_string(badLine) +
                   " is not CATALOGUE MAGNITUDE");
  }

  // Old element sets give late or early passes: each one named, once.
  for (const RequestElementSet& set : request.ElementSets) {
    const double epoch = set.Numbers.EpochJulian;
    if (!std::isfinite(epoch)) continue;
    const double before = start.Julian - epoch, after = epoch - stop.Julian;
    if (before > options.MaximumAgeDays || after > options.MaximumAgeDays)
      errors << "zenplan: warning: " << EntryName(set) << ": its epoch "
             << IsoSecondText(epoch, zoneGiven) << " is "
             << FixedDecimals(std::fmax(before, after), 1) << " days "
             << (before > 0.0 ? "before the window's start" : "after the window's stop")
             << "; its passes may be minutes off\n";
  }

  request.StartText = start.Text;
  request.StopText = stop.Text;
  request.WindowStartJulian = start.Julian;
  request.WindowStopJulian = stop.Julian;
  request.MinimumElevationRadians = DegreesToRadians(options.MinimumElevationDegrees);
  request.MaskAngleRadians = DegreesToRadians(options.MaskDegrees);
  request.MinimumDurationDays = options.MinimumDurationMinutes / 1440.0;
  request.ListElementSets = options.ListElementSets;
  // Today's element sets, two-line or OMM, are fitted for SGP4; --model sgp
  // keeps the old figures.
  request.Model = options.ModelGiven ? options.Model : OrbitModel::Sgp4;
  // The tables always carry the visibility; the report, text and page only
  // when asked.
  request.Visibility = options.Visible || options.VisibleOnly ||
                       options.Format == OutputFormat::Csv ||
                       options.Format == OutputFormat::Json ||
                       options.Format == OutputFormat::Calendar || !options.MagnitudesFile.empty();
  request.MarkVisible = options.Visible;
  request.VisibleOnly = options.VisibleOnly;
  request.TwilightLimitDegrees = options.TwilightDegrees;
  request.Jobs = options.Jobs;
  request.Zone = zoneGiven;
  const bool tables = options.Format == OutputFormat::Csv || options.Format == OutputFormat::Json;
  request.Ranges = tables;
  request.FrequencyHz = options.FrequencyMHz * 1.0e6;
  if (options.Format == OutputFormat::Json) request.TrackStepSeconds = options.TrackStepSeconds;

  // Each --priority item's weight for every set it names; the last given wins.
  SitePlanAsk plan;
  if (options.Plan) {
    plan.Rules.Slew = SlewRates{options.SlewAzimuth, options.SlewElevation};
    plan.Rules.TurnaroundSeconds = options.TurnaroundSeconds;
    plan.Range = RotatorRange{options.RotatorLow, options.RotatorHigh};
    plan.WeightThousandths.assign(request.ElementSets.size(), 1000);
    for (const auto& [item, weight] : options.Priorities) {
      std::vector<bool> named = SetsNamedBy(request.ElementSets, item);
      bool any = false;
      for (std::size_t k = 0; k < named.size(); ++k)
        if (named[k]) {
          plan.WeightThousandths[k] = weight;
          any = true;
        }
      if (!any) return usage("--priority: '" + item + "' names no element set");
    }
  }

  // With --output the schedule goes to a temporary beside the file as it is
  // searched, renamed into place only when complete.
  HostReplacement file;
  std::unique_ptr<ReplacementBuffer> buffer;
  std::unique_ptr<std::ostream> fileStream;
  if (!options.OutputFile.empty()) {
    std::string reason;
    if (int code = file.Begin(options.OutputFile, ReplaceStyle::UserOutput, reason))
      return fail(code, "cannot write " + options.OutputFile + ": " + reason);
    buffer = std::make_unique<ReplacementBuffer>(file);
    fileStream = std::make_unique<std::ostream>(buffer.get());
  }
  std::ostream& out = fileStream ? *fileStream : output;
  auto listed = [&](const ScheduledPass& pass) {
    return !options.MaximumMagnitudeGiven ||
           MagnitudeTenths(pass.Visibility.Magnitude) <= options.MaximumMagnitude;
  };

  // The schedule is written as it is searched; what goes to standard error
  // waits for the end, in the order it always had: the model's failures,
  // then the search's messages.
  std::vector<SearchWarning> firstFailure(request.ElementSets.size());
  std::vector<bool> failed(request.ElementSets.size(), false);
  auto noteFailures = [&](const std::vector<SearchWarning>& warnings) {
    // One line for each entry the model failed on, at the earliest time any
    // site's search met the failure.
    for (const SearchWarning& warning : warnings) {
      const std::size_t k = warning.ElementSet;
      if (!failed.at(k) || warning.Time < firstFailure[k].Time) firstFailure[k] = warning;
      failed[k] = true;
    }
  };
  std::vector<std::string> messages;
  ScheduleStreamTotals totals;
  WorkerPool pool(ResolveJobs(request.Jobs));
  try {
    std::unique_ptr<StreamWriter> writer = StreamWriterFor(options, request, out);
    // A plan weighs each site's passes together: it holds one site's at a time.
    TrackHandle track;
    if (options.Plan) {
      track = PrepareTrack(request);
      writer = PlannedStreamWriter(std::move(writer), *track, plan);
    }
    ScheduleStreamCalls calls = writer->Calls();
    auto writerEnds = calls.SiteEnds;
    calls.SiteEnds = [&](std::size_t site, const std::vector<SearchWarning>& warnings) {
      noteFailures(warnings);
      writerEnds(site, warnings);
    };
    auto writerFormats = calls.Format;
    calls.Format = [&](std::size_t site, const ScheduledPass& pass, const LookAtTime& look,
                       FormattedPass& formatted) {
      if (listed(pass)) writerFormats(site, pass, look, formatted);
    };
    auto writerPasses = calls.Pass;
    calls.Pass = [&](std::size_t site, const ScheduledPass& pass, const FormattedPass& formatted) {
      if (listed(pass)) writerPasses(site, pass, formatted);
    };
    // The report lines carry the search's messages; the tables have no place for them.
    if (tables)
      calls.Message = [&](std::size_t, const std::string& text) { messages.push_back(text); };
    writer->Begin();
    totals = StreamSchedule(request, pool, calls);
    writer->End();
  } catch (const std::logic_error& error) {
    return fail(ExitInternal, error.what());
  } catch (const std::runtime_error& error) {
    return fail(ErrDiskWrite, error.what());
  }

  for (std::size_t k = 0; k < failed.size(); ++k)
    if (failed[k])
      errors << "zenplan: warning: " << EntryName(request.ElementSets.at(k)) << ": "
             << firstFailure[k].Reason << " at " << IsoTimeText(firstFailure[k].Time, zoneGiven)
             << "; its search ended there\n";
  for (const std::string& text : messages) errors << "zenplan: " << text << '\n';
  // For the whole-run benchmarks (scripts/bench-run.sh).
  if (const char* wanted = std::getenv("ZEN_RUN_TOTALS"); wanted && *wanted)
    errors << "zenplan: totals: " << totals.Evaluations << " evaluations, " << totals.Passes
           << " passes\n";

  if (!fileStream) {
    output.flush();
    if (!output) return fail(ErrDiskWrite, "cannot write the standard output");
    return 0;
  }
  std::string reason;
  fileStream->flush();
  int code = buffer->Failure(reason);
  if (code == 0 && !*fileStream) {
    reason = "a scratch file of the page could not be read back";
    code = ErrDiskWrite;
  }
  if (code == 0) code = file.Finish(reason);
  if (code != 0) return fail(code, "cannot write " + options.OutputFile + ": " + reason);
  return 0;
}
