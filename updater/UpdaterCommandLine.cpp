/*
 * Turns the argument list into a single UpdaterCommand: screens, help, version, batch run or
 * error. One getopt_long pass fills the batch options inside the command and only notes the flags,
 * so options may come in any order; which command results is decided after the scan. The first bad
 * argument ends the parse with a separate Error command. Nothing is printed or opened here. The
 * scan runs on getopt's global variables, so two parses must not overlap.
 */
#include "updater/UpdaterCommandLine.h"

#include <getopt.h>

#include <string>
#include <string_view>

#include "base/BuildVersion.h"
#include "base/TextLines.h"

namespace {

// Values from 1000 up lie above every character code, so none can be mistaken for the ':' or '?'
// that getopt_long returns itself.
enum OptionCode : int {
  OptHelp = 'h',
  OptVersion = 'V',
  OptBatch = 1000,
  OptDir,
  OptMaster,
  OptReplace,
  OptDelete,
  OptFiles,
  OptDryRun,
  OptCache,
  OptRefresh,
};

// With a null flag pointer, getopt_long returns the code in the last column. The all-zero row ends
// the table and must stay last.
const option Options[] = {
    {"help", no_argument, nullptr, OptHelp},
    {"version", no_argument, nullptr, OptVersion},
    {"batch", no_argument, nullptr, OptBatch},
    {"dir", required_argument, nullptr, OptDir},
    {"master", required_argument, nullptr, OptMaster},
    {"replace", required_argument, nullptr, OptReplace},
    {"delete", required_argument, nullptr, OptDelete},
    {"files", required_argument, nullptr, OptFiles},
    {"dry-run", no_argument, nullptr, OptDryRun},
    {"cache", required_argument, nullptr, OptCache},
    {"refresh", no_argument, nullptr, OptRefresh},
    {nullptr, 0, nullptr, 0},
};

// Built afresh, so options already parsed do not travel with an error. The text may quote the
// user's argument, hence the escaping.
UpdaterCommand Failure(const std::string& what) {
  UpdaterCommand command;
  command.Kind = UpdaterCommandKind::Error;
  command.Error = "zenrenew: " + ControlsEscaped(what) + " (see zenrenew --help)";
  return command;
}

// Only the exact lower-case words count; on other text answer keeps its value and the caller
// reports the error.
bool YesOrNo(std::string_view text, bool& answer) {
  if (text == "yes")
    answer = true;
  else if (text == "no")
    answer = false;
  else
    return false;
  return true;
}

}  // namespace

// Defaults and exit codes are written out by hand here: a change to the option table,
// UpdaterBatchOptions or the Batch exit codes needs one here too.
const char* UpdaterUsage() {
  return "Usage: zenrenew                 the full-screen updater (reads ZENRENEW.CFG)\n"
         "       zenrenew --batch --master FILE|URL [--dir DIR] [options]\n"
         "\n"
         "Brings every .TLE file of DIR up to date from the master file FILE, or one\n"
         "fetched from an http:// or https:// URL, with the questions answered by\n"
         "policy, and writes one line per changed entry and a closing count.\n"
         "\n"
         "  --dir DIR          the data directory (default: the current directory)\n"
         "  --master FILE|URL  the master update file, or its URL\n"
         "  --replace yes|no   the answer to \"Replace?\" (default no)\n"
         "  --delete yes|no    the answer to each \"Delete?\" (default no)\n"
         "  --files LIST       comma-separated names of the files to update (default all)\n"
         "  --dry-run          change nothing, say what would change\n"
         "  --cache DIR        the cache of fetched masters (default\n"
         "                     $XDG_CACHE_HOME/zenplan, else ~/.cache/zenplan)\n"
         "  --refresh          fetch the URL even within 2 hours of the last fetch\n"
         "  --help             this text\n"
         "  --version          the version\n"
         "\n"
         "Exit codes: 0 done; 1 a file left unchanged, or another update running in\n"
         "DIR; 2 a usage error or a file not found; 69 the master could not be\n"
         "fetched (no file changed); other numbers are run-time errors.\n";
}

std::string UpdaterVersionLine() { return "zenrenew " + std::string(ZenVersionText()); }

UpdaterCommand ParseUpdaterCommandLine(int argc, char* const argv[]) {
  UpdaterCommand command;
  if (argc <= 1) return command;  // the full-screen program, as ever
  bool batch = false, help = false, version = false, masterGiven = false;
  std::string batchOnly;  // the first option that needs --batch
  UpdaterBatchOptions& options = command.Batch;

  opterr = 0;  // the messages are ours
  optind = 0;  // a fresh scan (GNU), also for a second parse in one process
  for (;;) {
    int index = -1;
    // The leading ':' makes a missing value come back as ':' instead of '?'. With no letters after
    // it, single-dash options are all unknown.
    int code = getopt_long(argc, argv, ":", Options, &index);
    if (code == -1) break;
    // Taken from the table, so an abbreviation such as --rep is reported as --replace.
    std::string name = index >= 0 ? std::string("--") + Options[index].name : std::string();
    switch (code) {
      case OptHelp:
        help = true;
        break;
      case OptVersion:
        version = true;
        break;
      case OptBatch:
        batch = true;
        break;
      case OptDir:
        options.Directory = optarg;
        // RunUpdaterBatch looks at the directory's last character, so it must not be empty.
        if (options.Directory.empty()) return Failure("--dir: the directory is empty");
        break;
      case OptMaster:
        options.Master = optarg;
        masterGiven = true;
        if (options.Master.empty()) return Failure("--master: the file name is empty");
        break;
      case OptReplace:
        if (!YesOrNo(optarg, options.ReplaceOnQuestion))
          return Failure("--replace: '" + std::string(optarg) + "' is not yes or no");
        break;
      case OptDelete:
        if (!YesOrNo(optarg, options.DeleteOnQuestion))
          return Failure("--delete: '" + std::string(optarg) + "' is not yes or no");
        break;
      case OptFiles: {
        std::string_view list = optarg;
        // A repeated --files replaces the earlier list. "A.TLE,B.TLE" is cut at 5, then the rest
        // is the last name; a trailing comma leaves an empty name and is refused.
        options.Files.clear();
        while (true) {
          std::size_t comma = list.find(',');
          std::string_view item = list.substr(0, comma);
          if (item.empty())
            return Failure("--files: an empty name in '" + std::string(optarg) + "'");
          options.Files.emplace_back(item);
          if (comma == std::string_view::npos) break;
          list.remove_prefix(comma + 1);
        }
        break;
      }
      case OptDryRun:
        options.DryRun = true;
        break;
      case OptCache:
        options.CacheDirectory = optarg;
        // An empty cache directory means the default further on, so one given explicitly is
        // refused.
        if (options.CacheDirectory.empty()) return Failure("--cache: the directory is empty");
        break;
      case OptRefresh:
        options.Refresh = true;
        break;
      case ':':
        // The option lacking its value is the last argument, just passed by optind.
        return Failure(std::string(argv[optind - 1]) + ": a value is needed");
      default: {
        std::string_view given = argv[optind - 1];
        // For an unknown long option optopt is 0, and "--foo=3" is reported as "--foo".
        if (optopt != 0 && given.size() >= 2 && given[0] == '-' && given[1] != '-')
          return Failure(std::string("-") + static_cast<char>(optopt) + ": unknown option");
        return Failure(std::string(given.substr(0, given.find('='))) + ": unknown option");
      }
    }
    if (code != OptHelp && code != OptVersion && code != OptBatch && batchOnly.empty())
      batchOnly = name;
  }
  // getopt_long moves plain arguments behind the options, so the first of them stands at optind.
  // Tested before help: "--help extra" is an error.
  if (optind < argc) return Failure("'" + std::string(argv[optind]) + "': unexpected argument");
  // Help goes before version, and both work without --batch.
  if (help) {
    command.Kind = UpdaterCommandKind::Help;
    return command;
  }
  if (version) {
    command.Kind = UpdaterCommandKind::Version;
    return command;
  }
  if (!batch) return Failure(batchOnly + ": only with --batch");
  if (!masterGiven) return Failure("--batch: --master FILE is needed");
  command.Kind = UpdaterCommandKind::Batch;
  return command;
}
