#include "cli/BatchRun.h"

#include <sstream>
#include <stdexcept>

#include "base/TextLines.h"
#include "cli/InputFiles.h"
#include "cli/WindowTimes.h"
#include "elements/Omm.h"
#include "formats/CsvFormat.h"
#include "formats/Html.h"
#include "formats/JsonFormat.h"
#include "formats/PassFields.h"
#include "formats/Report.h"
#include "formats/TextFormat.h"
#include "host/Fetch.h"
#include "host/Files.h"
#include "host/Signals.h"
#include "model/Numeric.h"
#include "search/Schedule.h"
#include "search/SitePlan.h"
#include "search/Track.h"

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

void WriteSchedule(const BatchOptions& options, const ScheduleRequest& request,
                   const std::vector<SiteSchedule>& schedules, std::ostream& out) {
  switch (options.Format) {
    case OutputFormat::Report:
    case OutputFormat::Text: {
      ReportDates dates;
      for (const SiteSchedule& schedule : schedules) {
        if (options.Format == OutputFormat::Report) {
          WriteReportPage(request, schedule, dates, out);
        } else {
          std::ostringstream page;
          WriteReportPage(request, schedule, dates, page);
          WriteTextFromReport(page.str(), out);
        }
      }
      break;
    }
    case OutputFormat::Csv:
      WriteCsv(request, schedules, out);
      break;
    case OutputFormat::Json:
      WriteJson(request, schedules, out);
      break;
    case OutputFormat::Html: {
      TrackHandle track = PrepareTrack(request);
      WriteHtmlPage(
          request, schedules,
          [&track](std::size_t set, std::size_t site, double julianDate, double& azimuth,
                   double& elevation) {
            return TrackLook(*track, set, site, julianDate, azimuth, elevation);
          },
          out);
      break;
    }
  }
}

}  // namespace

int LoadRequestInputs(const BatchOptions& options, const std::vector<std::string>& select,
                      const std::string& selectOption, ScheduleRequest& request, bool& anyOmm,
                      std::ostream& errors) {
  auto fail = [&](int code, const std::string& line) {
    errors << "zenplan: " << line << '\n';
    return code;
  };
  auto usage = [&](const std::string& line) {
    errors << UsageErrorLine(line) << '\n';
    return ExitUsage;
  };
  std::string bytes;
  FileError fileError;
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

  // Every source is read (or fetched) before anything is searched or
  // written, so a failed fetch leaves --output as it was.
  std::vector<RequestElementSet> all;
  anyOmm = false;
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
    ElementSourceRead read = ElementSetsFromSource(bytes, source, all);
    anyOmm = anyOmm || read.FromOmm;
    for (const std::string& error : read.Errors)
      errors << "zenplan: warning: " << error << "; left out\n";
  }
  std::string unmatched;
  if (!SelectElementSets(all, select, request.ElementSets, unmatched))
    return usage(selectOption + ": '" + unmatched + "' names no element set");
  if (request.ElementSets.empty()) return usage("--elements: no element set in the files given");
  // Used as read, as the screens use them; named so it can be mended.
  for (const RequestElementSet& set : request.ElementSets)
    if (!set.FromOmm && ChecksumFails(set))
      errors << "zenplan: warning: " << set.SourceFile << " line " << set.FirstLine << ": "
             << EntryName(set) << " fails its checksum; used as read\n";

  return 0;
}

int RunBatch(const BatchOptions& options, const ClockReading& utcNow, std::ostream& output,
             std::ostream& errors) {
  auto fail = [&](int code, const std::string& line) {
    errors << "zenplan: " << line << '\n';
    return code;
  };
  auto usage = [&](const std::string& line) {
    errors << UsageErrorLine(line) << '\n';
    return ExitUsage;
  };

  // An end signal takes the unfinished temporaries (the output's, a cache
  // entry's) with it.
  WatchEndSignals();

  // The window first: a wrong value is told before any file is read.
  WindowTime start, stop;
  std::string problem;
  if (options.StartText.empty()) {
    start = DefaultWindowStart(utcNow.Year, utcNow.Month, utcNow.Day, utcNow.Hour);
  } else if (!ParseWindowTime(options.StartText, start, problem)) {
    return usage("--start: '" + options.StartText + "' " + problem);
  }
  if (!options.StopText.empty()) {
    if (!ParseWindowTime(options.StopText, stop, problem))
      return usage("--stop: '" + options.StopText + "' " + problem);
  } else if (!options.StartText.empty()) {
    stop = DayAfter(start);
  } else {
    stop = DefaultWindowStop(utcNow.Year, utcNow.Month, utcNow.Day, utcNow.Hour);
  }
  if (!(stop.Julian > start.Julian))
    return usage("--stop: " + stop.Text.Str() + " is not after the start " + start.Text.Str());

  ScheduleRequest request;
  bool anyOmm = false;
  if (int code = LoadRequestInputs(options, options.Select, "--select", request, anyOmm, errors))
    return code;

  request.StartText = start.Text;
  request.StopText = stop.Text;
  request.WindowStart = start.Julian;
  request.WindowStop = stop.Julian;
  request.MinimumElevation = DegreesToRadians(options.MinimumElevationDegrees);
  request.MaskAngle = DegreesToRadians(options.MaskDegrees);
  request.MinimumDuration = options.MinimumDurationMinutes / 1440.0;
  request.ListElementSets = options.ListElementSets;
  // OMM objects carry SGP4 mean elements; two-line files keep the old
  // model unless --model says otherwise.
  request.Model = options.ModelGiven ? options.Model : anyOmm ? OrbitModel::Sgp4 : OrbitModel::Sgp;
  // The tables always carry the visibility; the report, text and page only
  // when asked.
  request.Visibility = options.Visible || options.VisibleOnly ||
                       options.Format == OutputFormat::Csv || options.Format == OutputFormat::Json;
  request.MarkVisible = options.Visible;
  request.VisibleOnly = options.VisibleOnly;
  request.TwilightLimit = options.TwilightDegrees;
  request.Jobs = options.Jobs;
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

  std::vector<SiteSchedule> schedules;
  try {
    schedules = SearchSchedule(request);
  } catch (const std::logic_error& error) {
    return fail(ExitInternal, error.what());
  }

  if (options.Plan) {
    TrackHandle track = PrepareTrack(request);
    WorkerPool pool(ResolveJobs(request.Jobs));
    for (SiteSchedule& schedule : schedules) PlanSite(*track, plan, schedule, pool);
  }

  // One line for each entry the model failed on, at the earliest time any
  // site's search met the failure.
  std::vector<const SearchWarning*> firstFailure(request.ElementSets.size(), nullptr);
  for (const SiteSchedule& schedule : schedules)
    for (const SearchWarning& warning : schedule.Warnings) {
      const SearchWarning*& first = firstFailure.at(warning.ElementSet);
      if (!first || warning.Time < first->Time) first = &warning;
    }
  for (const SearchWarning* warning : firstFailure)
    if (warning)
      errors << "zenplan: warning: " << EntryName(request.ElementSets.at(warning->ElementSet))
             << ": " << warning->Reason << " at " << IsoTimeText(warning->Time)
             << "; its search ended there\n";
  for (const SiteSchedule& schedule : schedules) {
    // The report lines carry the search's messages; the tables have no place for them.
    if (options.Format == OutputFormat::Csv || options.Format == OutputFormat::Json)
      for (const ScheduleEntry& entry : schedule.Entries)
        if (entry.IsMessage) errors << "zenplan: " << entry.Message << '\n';
  }

  if (options.OutputFile.empty()) {
    WriteSchedule(options, request, schedules, output);
    output.flush();
    if (!output) return fail(ErrDiskWrite, "cannot write the standard output");
    return 0;
  }
  std::ostringstream text;
  WriteSchedule(options, request, schedules, text);
  std::string reason;
  int code = ReplaceHostFile(options.OutputFile, text.str(), ReplaceStyle::UserOutput, reason);
  if (code != 0) return fail(code, "cannot write " + options.OutputFile + ": " + reason);
  return 0;
}
