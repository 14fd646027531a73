#include "cli/BatchRun.h"

#include <cstdlib>
#include <istream>
#include <memory>
#include <stdexcept>
#include <streambuf>
#include <vector>

#include "base/TextLines.h"
#include "cli/InputFiles.h"
#include "cli/WindowTimes.h"
#include "elements/Omm.h"
#include "formats/PassFields.h"
#include "formats/StreamWriters.h"
#include "host/Fetch.h"
#include "host/Files.h"
#include "host/Signals.h"
#include "model/Numeric.h"
#include "search/Schedule.h"
#include "search/ScheduleStream.h"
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

// An output stream in large writes through a host replacement (or the
// given stream); the first write that fails is kept and the stream goes bad.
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

std::unique_ptr<StreamWriter> WriterFor(OutputFormat format, const ScheduleRequest& request,
                                        std::ostream& out) {
  switch (format) {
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
  }
  return ReportStreamWriter(request, false, out);
}

}  // namespace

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
  // One pool for the whole run: it reads the catalogue, then searches.
  WorkerPool pool(ResolveJobs(options.Jobs));
  std::vector<RequestElementSet> all;
  bool anyOmm = false;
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
    anyOmm = anyOmm || read.FromOmm;
    for (const std::string& error : read.Errors)
      errors << "zenplan: warning: " << error << "; left out\n";
  }
  std::string unmatched;
  if (!SelectElementSets(all, options.Select, request.ElementSets, unmatched))
    return usage("--select: '" + unmatched + "' names no element set");
  if (request.ElementSets.empty()) return usage("--elements: no element set in the files given");
  // Used as read, as the screens use them; named so it can be mended.
  for (const RequestElementSet& set : request.ElementSets)
    if (!set.FromOmm && ChecksumFails(set))
      errors << "zenplan: warning: " << set.SourceFile << " line " << set.FirstLine << ": "
             << EntryName(set) << " fails its checksum; used as read\n";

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

  // The schedule is written as it is searched; what goes to standard error
  // waits for the end, in the order it always had: the model's failures,
  // then the search's messages.
  const bool tables = options.Format == OutputFormat::Csv || options.Format == OutputFormat::Json;
  std::vector<SearchWarning> firstFailure(request.ElementSets.size());
  std::vector<bool> failed(request.ElementSets.size(), false);
  std::vector<std::string> messages;
  ScheduleStreamTotals totals;
  try {
    std::unique_ptr<StreamWriter> writer = WriterFor(options.Format, request, out);
    ScheduleStreamCalls calls = writer->Calls();
    auto writerEnds = calls.SiteEnds;
    calls.SiteEnds = [&](std::size_t site, const std::vector<SearchWarning>& warnings) {
      // One line for each entry the model failed on, at the earliest time
      // any site's search met the failure.
      for (const SearchWarning& warning : warnings) {
        const std::size_t k = warning.ElementSet;
        if (!failed.at(k) || warning.Time < firstFailure[k].Time) firstFailure[k] = warning;
        failed[k] = true;
      }
      writerEnds(site, warnings);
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
             << firstFailure[k].Reason << " at " << IsoTimeText(firstFailure[k].Time)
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
