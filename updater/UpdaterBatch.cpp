#include "updater/UpdaterBatch.h"

#include <ostream>
#include <string>
#include <string_view>

#include "base/TextLines.h"
#include "elements/ElementFormat.h"
#include "host/Fetch.h"
#include "host/Files.h"
#include "host/Host.h"
#include "updater/ElementMerge.h"
#include "updater/UpdaterState.h"

namespace {

std::string Trimmed(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string BareName(std::string_view path) {
  std::size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The questions answered by policy; one line per changed entry.
class BatchMergeFrontEnd final : public MergeFrontEnd {
 public:
  BatchMergeFrontEnd(const UpdaterBatchOptions& options, std::string_view fileName,
                     UpdaterBatchTally& tally, std::ostream& out, std::ostream& err)
      // A file name comes from the directory, not the user: shown escaped so
      // that a name holding ESC cannot drive the terminal.
      : options_(options),
        fileName_(ControlsEscaped(fileName)),
        tally_(tally),
        out_(out),
        err_(err) {}

  bool Refused() const { return refused_; }

  void FileStarted(std::string_view) override {}
  void FileRefused(std::string_view, std::string_view message) override {
    refused_ = true;
    err_ << "zenrenew: " << fileName_ << ": " << message << '\n';
  }
  void EntryRead(const ElementSet&) override {}
  void MasterNumberRead(std::string_view) override {}
  bool DeleteMissing(const ElementSet&) override { return options_.DeleteOnQuestion; }
  void MasterEntryFound(const MasterElementEntry&) override {}
  void BadChecksums() override {}
  void WritingUpdated() override {}
  bool NoChange(bool ask, std::int32_t) override { return ask && options_.DeleteOnQuestion; }
  bool Replace() override { return options_.ReplaceOnQuestion; }

  void EntryDone(const ElementSet& old, const MasterElementEntry* master,
                 const EntryReport& report) override {
    tally_.NotFound += report.NotFound;
    tally_.BadChecksums += report.BadChecksums;
    std::string entry = ControlsBlanked(std::string(SatelliteNumberText(old.ElementLine1)) + " " +
                                        Trimmed(old.NameLine.View()));
    if (report.BadChecksums)
      err_ << "zenrenew: " << fileName_ << ": " << entry
           << ": the master's lines fail the checksum test, entry kept\n";
    switch (report.Outcome) {
      case EntryOutcome::Unchanged:
        ++tally_.Unchanged;
        return;
      case EntryOutcome::Updated:
        ++tally_.Updated;
        break;
      case EntryOutcome::Replaced:
        ++tally_.Replaced;
        break;
      case EntryOutcome::Deleted:
        ++tally_.Deleted;
        break;
    }
    out_ << fileName_ << ": " << entry << ": ";
    if (report.Outcome == EntryOutcome::Deleted) {
      if (report.NotFound)
        out_ << "deleted, not in the master file\n";
      else
        out_ << "deleted, unchanged for " << report.AgeDays << " days\n";
      return;
    }
    out_ << (report.Outcome == EntryOutcome::Updated ? "updated" : "replaced") << ", epoch "
         << EpochText(old.ElementLine1) << " -> " << EpochText(master->ElementLine1) << ", set "
         << ElementSetNumberShown(old.ElementLine1) << " -> "
         << ElementSetNumberShown(master->ElementLine1) << '\n';
  }

 private:
  const UpdaterBatchOptions& options_;
  std::string fileName_;
  UpdaterBatchTally& tally_;
  std::ostream& out_;
  std::ostream& err_;
  bool refused_ = false;
};

constexpr int MasterInHand = -1;

int ReadMaster(const UpdaterBatchOptions& options, std::string& bytes, std::ostream& err) {
  int code = ReadFileBytes(options.Master, bytes);
  if (code == 0) return MasterInHand;
  err << "zenrenew: " << ControlsEscaped(options.Master) << ": "
      << (code == ErrFileNotFound || code == ErrPathNotFound ? "file not found"
          : code == ErrNotEnoughMemory                       ? "larger than " + InputSizeLimitText()
                                                             : "cannot be read")
      << '\n';
  return code;
}

// The master from its URL (or the cache), checked before it is used.
int FetchMaster(const UpdaterBatchOptions& options, std::string& bytes, std::ostream& err) {
  FetchOptions fetch = DefaultFetchOptions();
  fetch.CacheDirectory = options.CacheDirectory;
  fetch.Refresh = options.Refresh;
  // A master cut short by a closed connection would lose its last entries,
  // and the files' entries with them.
  fetch.Accept = [](std::string_view body, std::string& reason) {
    return MasterHoldsElementSets(body, reason) &&
           (TwoLineTextComplete(body) || (reason = "the last entry is cut short", false));
  };
  FetchResult result = FetchUrl(options.Master, fetch);
  const std::string shown = UrlForDisplay(options.Master);
  std::string reason = result.Reason, refused;
  // A cached copy was checked by whoever fetched it, perhaps for another
  // use of the same URL; as a master it is checked here.
  if (result.Ok && result.FromCache && !MasterHoldsElementSets(result.Body, refused)) {
    result.Ok = false;
    reason = (reason.empty() ? "" : reason + "; ") + "the cached copy: " + refused;
  }
  if (!result.Ok) {
    err << "zenrenew: " << shown << ": " << ControlsEscaped(reason) << '\n';
    return BatchServiceUnavailable;
  }
  if (!result.Warning.empty())
    err << "zenrenew: " << shown << ": " << ControlsEscaped(result.Warning) << '\n';
  bytes = std::move(result.Body);
  return MasterInHand;
}

}  // namespace

int RunUpdaterBatch(const UpdaterBatchOptions& options, std::ostream& out, std::ostream& err) {
  ReadToday();
  std::string directory = options.Directory;
  if (directory.back() != '/') directory.push_back('/');

  // The same one run at a time as the screens, and (below) the same
  // clearing of what a run ended by force left (not in a dry run: it
  // changes nothing).
  DirectoryLock lock = LockDirectory(directory);
  if (lock == DirectoryLock::NoDirectory) {
    err << "zenrenew: " << ControlsEscaped(options.Directory) << ": directory not found\n";
    return ErrPathNotFound;
  }
  if (lock == DirectoryLock::Busy) {
    err << "zenrenew: " << ControlsEscaped(options.Directory)
        << ": Another update is running in this directory\n";
    return BatchFileLeftUnchanged;
  }

  // The master is in hand before anything in the directory is touched: a
  // master that cannot be had leaves every file as it was.
  const bool fetched = IsFetchUrl(options.Master);
  std::string bytes;
  if (int code = fetched ? FetchMaster(options, bytes, err) : ReadMaster(options, bytes, err);
      code != MasterInHand)
    return code;
  if (!options.DryRun) RemoveLeftoverTemporaries(directory, {".TLE", ".BAK"});

  const std::string masterShown = fetched ? UrlForDisplay(options.Master) : options.Master;
  if (!UseMasterBytes(std::move(bytes), masterShown,
                      fetched ? FileIdentity{} : IdentityOf(options.Master))) {
    err << "zenrenew: " << ControlsEscaped(masterShown) << ": Master file holds no element sets!\n";
    return BatchFileLeftUnchanged;
  }

  std::vector<std::string> names;
  SearchDirectory(directory + "*.TLE", names);
  for (const std::string& wanted : options.Files) {
    bool found = false;
    for (const std::string& name : names) found = found || SameNameCaseAside(name, wanted);
    if (!found) {
      err << "zenrenew: --files: " << ControlsEscaped(wanted) << " is not a .TLE file in "
          << ControlsEscaped(options.Directory) << '\n';
      return BatchUsageError;
    }
  }

  // A fetched master has no file of its own in the directory to pass over.
  const std::string masterName = fetched ? std::string() : BareName(options.Master);
  UpdaterBatchTally tally;
  bool refused = false;
  for (const std::string& name : names) {
    std::string path = directory + name;
    if (SameNameCaseAside(name, masterName) || SameFile(IdentityOf(path), MasterIdentity)) continue;
    if (!options.Files.empty()) {
      bool listed = false;
      for (const std::string& wanted : options.Files)
        listed = listed || SameNameCaseAside(name, wanted);
      if (!listed) continue;
    }
    BatchMergeFrontEnd frontEnd(options, name, tally, out, err);
    MergeElementFile(path, "99999", frontEnd, options.DryRun);
    refused = refused || frontEnd.Refused();
    out.flush();
  }
  CloseText(MasterFile);
  ReleaseDirectoryLock();

  out << "Updated " << tally.Updated << ", unchanged " << tally.Unchanged << ", replaced "
      << tally.Replaced << ", deleted " << tally.Deleted << ", not found " << tally.NotFound
      << ", bad checksums " << tally.BadChecksums;
  if (options.DryRun) out << " (dry run: nothing written)";
  out << '\n';
  return refused ? BatchFileLeftUnchanged : BatchDone;
}
