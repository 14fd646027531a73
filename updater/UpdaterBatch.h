#pragma once
// The updater without screens, for scripts: every .TLE file of a directory
// brought up to date from a master file, the questions answered by policy.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct UpdaterBatchOptions {
  std::string Directory = ".";     // host path of the data directory
  std::string Master;              // host path of the master file, or an http(s) URL
  bool ReplaceOnQuestion = false;  // the answer "Replace? " gets
  bool DeleteOnQuestion = false;   // the answer each "Delete? " gets
  std::vector<std::string> Files;  // names to update (letter case aside); empty: all
  bool DryRun = false;             // change nothing, say what would change
  std::string CacheDirectory;      // of fetched masters; empty: the default
  bool Refresh = false;            // fetch even within the polite interval
};

// Entries of a run by what became of them: each entry counts once in
// updated, replaced, unchanged or deleted; not found and bad checksums
// count the reasons besides.
struct UpdaterBatchTally {
  std::int64_t Updated = 0, Unchanged = 0, Replaced = 0, Deleted = 0, NotFound = 0,
               BadChecksums = 0;
};

// Exit codes of a batch run beyond the run-time error numbers.
inline constexpr int BatchDone = 0;
inline constexpr int BatchFileLeftUnchanged = 1;  // a refusal, or another update running
inline constexpr int BatchUsageError = 2;
inline constexpr int BatchServiceUnavailable = 69;  // the master could not be fetched

// One line per changed entry and the closing count to out, refusals and
// warnings to err. Returns the exit code; a read or write error on the way
// ends the program as a run-time error (its number the exit code).
int RunUpdaterBatch(const UpdaterBatchOptions& options, std::ostream& out, std::ostream& err);
