#include "cli/BatchRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "cli/InputFiles.h"
#include "cli/WindowTimes.h"
#include "elements/Omm.h"
#include "formats/CsvFormat.h"
#include "formats/Html.h"
#include "formats/JsonFormat.h"
#include "formats/PassFields.h"
#include "formats/Report.h"
#include "formats/StreamWriters.h"
#include "formats/TextFormat.h"
#include "host/Descriptor.h"
#include "host/Fetch.h"
#include "model/Numeric.h"
#include "search/Schedule.h"
#include "search/ScheduleStream.h"
#include "search/WorkerPool.h"

namespace {

constexpr int ExitUsage = 2;
constexpr int ExitUnreadableSite = ErrInvalidNumeric;
constexpr int ExitServiceUnavailable = 69;  // EX_UNAVAILABLE: an element service failed
constexpr int ExitInternal = 70;            // EX_SOFTWARE: a model this build lacks

// The output's temporary while it is written, for the signal handler: a
// plain array, since the handler may read it at any moment.
char PendingTemporary[4096];

void RemovePendingAndEnd(int signalNumber) {
  if (PendingTemporary[0] != '\0') ::unlink(PendingTemporary);
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

void WatchEndSignals() {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction action {};
    action.sa_handler = RemovePendingAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
  }
}

// An output stream over a file descriptor, in large writes; the first
// write that fails is kept (its errno) and the stream goes bad.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int descriptor) : descriptor_(descriptor), buffer_(1 << 20) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  ~DescriptorBuffer() override = default;
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
  int Failure() const { return failure_; }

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
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    if (failure_ == 0 && size > 0) failure_ = WriteFileBytes(descriptor_, pbase(), size);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return failure_ == 0;
  }
  int descriptor_;
  std::vector<char> buffer_;
  int failure_ = 0;
};

// The output file, written under a temporary name beside path while the
// schedule is searched, flushed to the disk and renamed over path only when
// complete; after any failure nothing is left and path is as it was.
class ReplacingFile {
 public:
  explicit ReplacingFile(const std::string& path) : path_(path), temporary_(path + ".zen-XXXXXX") {}
  ~ReplacingFile() { Discard(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // 0 or the run-time error number, with the reason.
  int Open(std::string& reason) {
    descriptor_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (descriptor_ < 0) {
      reason = std::strerror(errno);
      return DosErrorFromErrno(errno, true);
    }
    if (temporary_.size() < sizeof PendingTemporary)
      std::memcpy(PendingTemporary, temporary_.c_str(), temporary_.size() + 1);
    WatchEndSignals();
    // A file that is replaced keeps its permission bits; a new one gets the usual.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = 0666 & ~mask;
    struct stat info;
    if (::stat(path_.c_str(), &info) == 0) mode = info.st_mode & 07777;
    ::fchmod(descriptor_, mode);
    buffer_ = std::make_unique<DescriptorBuffer>(descriptor_);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
    return 0;
  }
  std::ostream& Stream() { return *stream_; }

  int Commit(std::string& reason) {
    int code = 0;
    stream_->flush();
    if (int failed = buffer_->Failure()) {
      reason = std::strerror(failed);
      code = ErrDiskWrite;
    } else if (!*stream_) {
      reason = "a scratch file of the page could not be read back";
      code = ErrDiskWrite;
    }
    if (code == 0 && ::fsync(descriptor_) != 0) {
      reason = std::strerror(errno);
      code = ErrDiskWrite;
    }
    int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0 && code == 0) {
      reason = std::strerror(errno);
      code = ErrDiskWrite;
    }
    if (code == 0 && RenameFile(temporary_.c_str(), path_.c_str()) != 0) {
      reason = std::strerror(errno);
      code = DosErrorFromErrno(errno, true);
    }
    if (code == 0) {
      PendingTemporary[0] = '\0';
      committed_ = true;
    }
    return code;
  }

 private:
  void Discard() {
    if (committed_) return;
    if (descriptor_ >= 0) ::close(descriptor_);
    if (buffer_) ::unlink(temporary_.c_str());
    PendingTemporary[0] = '\0';
  }
  std::string path_, temporary_;
  int descriptor_ = -1;
  std::unique_ptr<DescriptorBuffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  bool committed_ = false;
};

// A scratch file of the page: unnamed, gone when closed.
class ScratchStream : public std::iostream {
 public:
  explicit ScratchStream(std::FILE* file)
      : std::iostream(nullptr), file_(file), buffer_(file, std::ios::in | std::ios::out, 1 << 16) {
    rdbuf(&buffer_);
  }
  ~ScratchStream() override { std::fclose(file_); }
  ScratchStream(const ScratchStream&) = delete;
  ScratchStream& operator=(const ScratchStream&) = delete;

 private:
  std::FILE* file_;
  __gnu_cxx::stdio_filebuf<char> buffer_;
};

std::unique_ptr<std::iostream> OpenScratch() {
  std::FILE* file = std::tmpfile();
  if (!file) throw std::runtime_error(std::string("no scratch file: ") + std::strerror(errno));
  return std::make_unique<ScratchStream>(file);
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

std::string EntryName(const RequestElementSet& set) {
  std::string name = ElementSetName(set);
  std::string number = Cp437TextAsUtf8(set.Catalogue);
  std::size_t first = number.find_first_not_of(' ');
  return first == std::string::npos ? name : name + " (" + number.substr(first) + ")";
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
  for (const std::string& source : options.ElementFiles) {
    if (IsFetchUrl(source)) {
      FetchOptions fetch = DefaultFetchOptions();
      fetch.CacheDirectory = options.CacheDirectory;
      fetch.Refresh = options.Refresh;
      // A body is used (and cached) only when it holds element sets: a
      // sign-in page or an error text served with 200 is a failed fetch.
      fetch.Accept = ElementTextUsable;
      FetchResult fetched = FetchUrl(source, fetch);
      if (!fetched.Ok)
        return fail(ExitServiceUnavailable, "cannot fetch " + source + ": " + fetched.Reason);
      if (!fetched.Warning.empty())
        errors << "zenplan: warning: " << source << ": " << fetched.Warning << '\n';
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

  std::unique_ptr<ReplacingFile> file;
  if (!options.OutputFile.empty()) {
    file = std::make_unique<ReplacingFile>(options.OutputFile);
    std::string reason;
    if (int code = file->Open(reason))
      return fail(code, "cannot write " + options.OutputFile + ": " + reason);
  }
  std::ostream& out = file ? file->Stream() : output;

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
        std::size_t k = warning.ElementSet;
        if (!failed.at(k) || warning.Time < firstFailure[k].Time) firstFailure[k] = warning;
        failed[k] = true;
      }
      writerEnds(site, warnings);
    };
    if (tables) {
      // The report lines carry the search's messages; the tables have no place for them.
      calls.Message = [&](std::size_t, const std::string& text) { messages.push_back(text); };
    }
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

  if (!file) {
    output.flush();
    if (!output) return fail(ErrDiskWrite, "cannot write the standard output");
    return 0;
  }
  std::string reason;
  int code = file->Commit(reason);
  if (code != 0) return fail(code, "cannot write " + options.OutputFile + ": " + reason);
  return 0;
}
