/*
 * Turns the command line into one Command: a mode, or a usage error with its text, plus the
 * options collected for the run. One table of options feeds both getopt_long and the usage text,
 * so the two list the same names. Parsing has two stages. The loop checks and stores each value on
 * its own, stopping at the first bad one; once every option is known, a chain of tests picks the
 * mode and checks what the options need of each other. Nothing is opened or printed here: file
 * names and times are kept as text, and the usage, version and error texts are returned as
 * strings.
 */
#include "cli/Options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "base/BuildVersion.h"
#include "base/TextLines.h"

namespace {

// The long-only options start at 1000 so that their ids cannot meet a character getopt_long
// returns: 'h' and 'V' for the short forms, '?' and ':' for errors. A new option needs an id here,
// a row in the table and, to store something, a case in the second switch of
// ParseZenplanArguments.
enum OptionId : int {
  OptHelp = 'h',
  OptVersion = 'V',
  OptBatch = 1000,
  OptSites,
  OptElements,
  OptSelect,
  OptStart,
  OptStop,
  OptMinElevation,
  OptMask,
  OptMinDuration,
  OptListElementSets,
  OptFormat,
  OptOutput,
  OptJobs,
  OptModel,
  OptVisible,
  OptVisibleOnly,
  OptTwilight,
  OptInit,
  OptCache,
  OptRefresh,
  OptSite,
  OptTimeZone,
  OptMaxAge,
  OptMagnitudes,
  OptMaxMagnitude,
  OptFrequency,
  OptTrackStep,
  OptPlan,
  OptSlew,
  OptTurnaround,
  OptPriority,
  OptRotatorRange,
  OptTrack,
  OptPasses,
  OptUntil,
  OptRotctld,
  OptRigctld,
  OptLead,
  OptRotatorStep,
  OptPark,
};

// One row of the option table. Value does two jobs: it is printed in the usage, and its being
// non-null makes getopt_long demand an argument. A case that reads the value therefore relies on
// its row having one.
struct OptionEntry {
  const char* Name;
  OptionId Id;
  const char* Value;  // the value's name in the usage; nullptr: takes none
  const char* Help;
};

// The one table the parser and the usage text are both made from.
const OptionEntry Options[] = {
    {"help", OptHelp, nullptr, "show this text and end"},
    {"version", OptVersion, nullptr, "show the version and end"},
    {"batch", OptBatch, nullptr, "write the schedule without any screen"},
    {"init", OptInit, "DIR", "make DIR a working directory with the sample data, then end"},
    {"sites", OptSites, "FILE", "observer database (.OBS): every site line, in file order"},
    {"site", OptSite, "NAME,LAT,LON[,HEIGHT]",
     "a site in decimal degrees (north and east positive) and metres; repeat for more"},
    {"elements", OptElements, "FILE|URL",
     "element sets: a two-line (.TLE) or OMM (CSV, XML, JSON) file, or an http(s) URL; repeat for "
     "more, read in order"},
    {"select", OptSelect, "LIST",
     "catalogue numbers or names, comma-separated (default: every entry)"},
    {"start", OptStart, "TIME",
     "window start: now, 2026-12-24T18:00[:30][Z|+01:00] or \"24/1800 Dec 2026\""},
    {"stop", OptStop, "TIME",
     "window stop, the same forms or +6h, +90m, +2d after the start (default +1d)"},
    {"tz", OptTimeZone, "ZONE",
     "write times in ZONE (an IANA name such as Europe/Amsterdam, or local); default UTC"},
    {"min-elevation", OptMinElevation, "DEG", "minimum elevation of a pass, 0-99 (default 10)"},
    {"mask", OptMask, "DEG", "mask angle of rise and set, 0-99 (default 0)"},
    {"min-duration", OptMinDuration, "MIN",
     "minimum duration of a pass in minutes, 0-99 (default 0)"},
    {"list-element-sets", OptListElementSets, nullptr, "list the element sets in each site header"},
    {"format", OptFormat, "FORMAT",
     "text (UTF-8), report (code page 437, CR LF, UTC), csv, json, html or ics (default text)"},
    {"output", OptOutput, "FILE",
     "write to FILE, replaced only when complete (default or -: standard output)"},
    {"jobs", OptJobs, "N", "worker threads (default: every core)"},
    {"model", OptModel, "MODEL",
     "orbit model: sgp4 (the default, with the complete pass search) or sgp"},
    {"visible", OptVisible, nullptr, "add whether each pass is lit and the sky dark"},
    {"visible-only", OptVisibleOnly, nullptr, "keep only the passes that can be seen"},
    {"twilight", OptTwilight, "DEG", "Sun elevation that ends twilight, -90 to 0 (default -6)"},
    {"cache", OptCache, "DIR",
     "keep fetched element sets in DIR (default $XDG_CACHE_HOME/zenplan or ~/.cache/zenplan)"},
    {"refresh", OptRefresh, nullptr,
     "fetch a URL again even if it was fetched less than 2 hours ago"},
    {"max-age", OptMaxAge, "DAYS",
     "warn of element sets with an epoch more than DAYS from the window (default 14)"},
    {"magnitudes", OptMagnitudes, "FILE",
     "standard magnitudes: lines CATALOGUE MAGNITUDE; adds each visible pass's brightest"},
    {"max-magnitude", OptMaxMagnitude, "M", "keep only passes at least as bright as magnitude M"},
    {"frequency", OptFrequency, "MHZ",
     "downlink frequency: Doppler shifts in CSV and JSON, the rig's frequency when tracking"},
    {"track-step", OptTrackStep, "SECONDS",
     "give each JSON pass its track from rise to set at this step, 1-3600"},
    {"plan", OptPlan, nullptr, "keep, for each site, the passes one antenna can take"},
    {"slew", OptSlew, "AZ,EL", "rotator speeds in degrees a second (default 6,6)"},
    {"turnaround", OptTurnaround, "SECONDS",
     "time added to every turn between planned passes (default 0)"},
    {"priority", OptPriority, "SELECT=WEIGHT",
     "weight of the satellites SELECT names (as --select) in the plan, above 0 and up to 1000 "
     "(default 1); repeatable"},
    {"rotator-range", OptRotatorRange, "LOW:HIGH",
     "azimuths the rotator can be told, e.g. 0:360 (default), -180:180, 0:450"},
    {"track", OptTrack, "SELECT",
     "follow the next pass of one satellite live, a line a second (first site of --sites)"},
    {"passes", OptPasses, "N", "with --track: passes to follow before ending (default 1)"},
    {"until", OptUntil, "TIME", "with --track: stop at this time"},
    {"rotctld", OptRotctld, "HOST:PORT",
     "with --track: point the rotator through Hamlib's rotctld"},
    {"rigctld", OptRigctld, "HOST:PORT",
     "with --track and --frequency: tune the rig through Hamlib's rigctld for the Doppler"},
    {"lead", OptLead, "SECONDS", "with --track: turn to the rise this long before it (default 60)"},
    {"rotator-step", OptRotatorStep, "DEG",
     "with --track: a new position each time the satellite has moved this far (default 1)"},
    {"park", OptPark, "AZ,EL", "with --track: turn here after each pass (default: stay)"},
};

// Finds the spelling of an option by its id, for error messages. Ids missing from the table, such
// as a mistyped short letter, give "?".
std::string OptionName(int id) {
  for (const OptionEntry& entry : Options)
    if (entry.Id == id) return std::string("--") + entry.Name;
  return "?";
}

// A whole number from 0 to 99, as the conditions screen takes it.
bool ConditionNumber(const char* text, int& value) {
  // The limit of two digits is also the range check, and it keeps atoi from overflowing. "07"
  // gives 7, while "100", "-1", "5.5" and an empty text are refused with value left as it was.
  std::string_view digits(text);
  if (digits.empty() || digits.size() > 2) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  value = std::atoi(text);
  return true;
}

// A whole number from 1 to 9999, used by --jobs and --passes. Four digits at most keep atoi in
// range; "0" gets through the digit tests and is refused by the last line, after value has been
// written.
bool JobsNumber(const char* text, int& value) {
  std::string_view digits(text);
  if (digits.empty() || digits.size() > 4) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  value = std::atoi(text);
  return value >= 1;
}

// Sun elevation for --twilight. The end pointer must have moved and must stand at the terminating
// zero, so both an empty text and "-6x" are refused; errno has to be cleared first because strtod
// sets it on a range error but does not reset it on success.
bool TwilightNumber(const char* text, double& value) {
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value)) return false;
  return value >= -90.0 && value <= 0.0;
}

// Reads one finite number, with blanks around it allowed but none inside. value may be overwritten
// even when the result is false, so callers must look at the result before they use it. "1e400"
// has only permitted characters and is refused through errno.
bool FiniteNumber(std::string_view text, double& value) {
  std::string copy(text);
  std::size_t first = copy.find_first_not_of(' ');
  std::size_t last = copy.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  copy = copy.substr(first, last - first + 1);
  errno = 0;
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  // Decimal numbers only: no hexadecimal, infinity or not-a-number spelling.
  if (copy.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  return end != copy.c_str() && *end == '\0' && errno == 0 && std::isfinite(value);
}

// "NAME,LAT,LON[,HEIGHT]"; problem names the field that is wrong.
bool ParseSite(std::string_view text, CommandLineSite& site, std::string& problem) {
  // Splits at every comma and keeps empty fields, so the count tells the form: "A,52,4" has three
  // fields, and "A,52,4," has four, the last of which then fails as a height. A site name given
  // this way cannot contain a comma.
  std::vector<std::string_view> fields;
  std::size_t from = 0;
  for (;;) {
    std::size_t comma = text.find(',', from);
    fields.push_back(text.substr(from, comma == std::string_view::npos ? comma : comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  if (fields.size() < 3 || fields.size() > 4) {
    problem = "is not NAME,LAT,LON or NAME,LAT,LON,HEIGHT";
    return false;
  }
  std::string_view name = fields[0];
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) {
    problem = "the name is empty";
    return false;
  }
  site.Name = std::string(name);
  if (!FiniteNumber(fields[1], site.LatitudeDegrees) || site.LatitudeDegrees < -90.0 ||
      site.LatitudeDegrees > 90.0) {
    problem = "the latitude is not a number of degrees from -90 to 90";
    return false;
  }
  // The range takes in both ways of writing a longitude, -180 to 180 and 0 to 360. The value is
  // stored as typed: 355 is not turned into -5 here.
  if (!FiniteNumber(fields[2], site.LongitudeDegrees) || site.LongitudeDegrees < -180.0 ||
      site.LongitudeDegrees > 360.0) {
    problem = "the longitude is not a number of degrees from -180 to 360";
    return false;
  }
  site.HeightMetres = 0.0;
  // The height column of a site file holds four characters.
  if (fields.size() == 4 && (!FiniteNumber(fields[3], site.HeightMetres) ||
                             site.HeightMetres < -999.0 || site.HeightMetres > 9999.0)) {
    problem = "the height is not a number of metres from -999 to 9999";
    return false;
  }
  return true;
}

// A decimal number from low to high, without blanks.
bool DecimalNumber(std::string_view text, double low, double high, double& value) {
  // FiniteNumber would trim outer blanks, so they are refused before it is called. Both limits
  // belong to the range; a caller that must exclude one of them tests for that itself.
  if (text.empty() || text.find_first_of(" \t") != std::string_view::npos) return false;
  return FiniteNumber(text, value) && value >= low && value <= high;
}

// "A,B" or "A:B" as two decimal numbers.
bool NumberPair(std::string_view text, char separator, double& first, double& second) {
  // Splits at the first separator. A second one ends up in the second half and is refused there,
  // since neither ',' nor ':' may occur in a number: "6,6,1" fails. The wide limits only bound the
  // size, and each caller applies its own range. first may already be written when the second half
  // fails.
  std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return false;
  constexpr double Huge = 1.0e9;
  return DecimalNumber(text.substr(0, at), -Huge, Huge, first) &&
         DecimalNumber(text.substr(at + 1), -Huge, Huge, second);
}

// Splits at commas and trims blanks from each item. Empty items are kept so that the caller can
// report them: "NOAA 15, ,5" gives three items with an empty one in the middle, and an empty list
// gives one empty item, not none.
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> items;
  std::size_t from = 0;
  for (;;) {
    std::size_t comma = list.find(',', from);
    std::string_view item =
        list.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
    std::size_t first = item.find_first_not_of(' ');
    std::size_t last = item.find_last_not_of(' ');
    items.emplace_back(first == std::string_view::npos ? std::string_view()
                                                       : item.substr(first, last - first + 1));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return items;
}

// Builds the error result from a fresh Command, so none of the options read before the error
// travel with it.
Command Failed(std::string error) {
  Command command;
  command.Kind = CommandKind::UsageError;
  command.Error = std::move(error);
  return command;
}

// The text must not be null. Control characters are left in place here, since UsageErrorLine
// escapes the finished message.
std::string Quoted(const char* text) { return std::string("'") + text + "'"; }

}  // namespace

// Reads the arguments in one pass and decides the mode afterwards, so the order of the options
// does not matter to the checks between them. With no arguments at all the Command goes back in
// its default state. A failure shows in Kind and Error of the result; nothing is thrown or printed
// for it by this function itself.
Command ParseZenplanArguments(int argc, char* const* argv) {
  Command command;
  if (argc <= 1) return command;

  // With a null flag pointer getopt_long returns the entry's id, which the switches below go by.
  // The array holds the table's name pointers, not copies.
  std::vector<option> longOptions;
  for (const OptionEntry& entry : Options)
    longOptions.push_back(
        {entry.Name, entry.Value ? required_argument : no_argument, nullptr, entry.Id});
  // getopt_long finds the end of the array by this all-zero entry; without it the search would run
  // past the last option.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // getopt keeps its place in globals: start it afresh for every parse, and
  // let it print nothing (the errors below name the option themselves).
  optind = 0;
  opterr = 0;
  bool help = false, version = false, batch = false, init = false, track = false;
  // Both lists hold option names in the order typed, so a later message can name the first one
  // that does not fit the mode.
  std::vector<std::string> trackOnly;  // options that mean something only when tracking
  std::vector<std::string> batchOnly;  // batch options given, for the check below
  // Values go straight into the result. Giving a single-valued option again replaces the earlier
  // value, while --site, --elements, --select and --priority add to their lists.
  BatchOptions& b = command.Batch;
  for (;;) {
    int index = -1;
    // The leading colon in the short option string makes a missing value come back as ':' instead
    // of '?', which lets the two mistakes have different messages. getopt_long also accepts a
    // shortened long name as long as it is unambiguous.
    int id = getopt_long(argc, argv, ":hV", longOptions.data(), &index);
    if (id == -1) break;
    // optarg is null for an option that takes no value, so only cases whose table row names a
    // value may read it.
    const char* value = optarg;
    // This first switch deals with getopt's errors and notes what decides the mode. Its breaks
    // leave only the switch, so every accepted option goes on to the second one, which checks and
    // stores the value.
    switch (id) {
      case '?': {
        std::string_view given = optind > 0 ? argv[optind - 1] : "";
        if (given.starts_with("--")) {
          // For a long option getopt sets optopt to the id when a value was given to an option
          // that takes none, and to 0 when the name is not known. So "--batch=1" is answered with
          // "--batch: takes no value" and "--foo=1" with "--foo: unknown option".
          if (optopt != 0) return Failed(OptionName(optopt) + ": takes no value");
          return Failed(std::string(given.substr(0, given.find('='))) + ": unknown option");
        }
        return Failed(std::string("-") + static_cast<char>(optopt) + ": unknown option");
      }
      case ':': {
        std::string given = optopt != 0 ? OptionName(optopt) : argv[optind - 1];
        return Failed(given + ": a value is needed");
      }
      case OptHelp:
        help = true;
        break;
      case OptVersion:
        version = true;
        break;
      case OptBatch:
        batch = true;
        break;
      case OptInit:
        init = true;
        command.InitDirectory = value;
        break;
      case OptTrack:
        track = true;
        break;
      case OptPasses:
      case OptUntil:
      case OptRotctld:
      case OptRigctld:
      case OptLead:
      case OptRotatorStep:
      case OptPark:
        // These go on both lists: trackOnly catches their use without --track, and batchOnly makes
        // --init refuse them like any other option.
        trackOnly.push_back(OptionName(id));
        batchOnly.push_back(OptionName(id));
        break;
      default:
        // An option without a case of its own above lands here, a newly added one included, and so
        // counts as needing --batch or --track.
        batchOnly.push_back(OptionName(id));
        break;
    }
    switch (id) {
      case OptSites:
        b.SitesFile = value;
        break;
      case OptElements:
        b.ElementFiles.emplace_back(value);
        break;
      case OptSelect:
        for (std::string& item : SplitList(value)) {
          // An empty item is an error and not skipped, so a stray comma as in "NOAA 15,,5" or an
          // empty list cannot quietly change what is chosen.
          if (item.empty()) return Failed("--select: " + Quoted(value) + " has an empty item");
          b.Select.push_back(std::move(item));
        }
        break;
      case OptStart:
        // The time texts of --start, --stop and --until are stored unread, so a malformed time is
        // not reported by this parser.
        b.StartText = value;
        break;
      case OptStop:
        b.StopText = value;
        break;
      case OptMinElevation:
        if (!ConditionNumber(value, b.MinimumElevationDegrees))
          return Failed("--min-elevation: " + Quoted(value) +
                        " is not a whole number from 0 to 99");
        break;
      case OptMask:
        if (!ConditionNumber(value, b.MaskDegrees))
          return Failed("--mask: " + Quoted(value) + " is not a whole number from 0 to 99");
        break;
      case OptMinDuration:
        if (!ConditionNumber(value, b.MinimumDurationMinutes))
          return Failed("--min-duration: " + Quoted(value) + " is not a whole number from 0 to 99");
        break;
      case OptListElementSets:
        b.ListElementSets = true;
        break;
      case OptFormat: {
        std::string_view format(value);
        // The names are compared exactly, so "CSV" in capitals is refused.
        if (format == "report")
          b.Format = OutputFormat::Report;
        else if (format == "text")
          b.Format = OutputFormat::Text;
        else if (format == "csv")
          b.Format = OutputFormat::Csv;
        else if (format == "json")
          b.Format = OutputFormat::Json;
        else if (format == "html")
          b.Format = OutputFormat::Html;
        else if (format == "ics")
          b.Format = OutputFormat::Calendar;
        else
          return Failed("--format: " + Quoted(value) +
                        " is not one of text, report, csv, json, html, ics");
        break;
      }
      case OptOutput:
        if (*value == '\0') return Failed("--output: the file name is empty");
        // "-" is standard output, as for most tools; ./- names a file of that name.
        b.OutputFile = std::string_view(value) == "-" ? std::string() : std::string(value);
        break;
      case OptSite: {
        CommandLineSite site;
        std::string problem;
        if (!ParseSite(value, site, problem))
          return Failed("--site: " + Quoted(value) + ": " + problem);
        b.Sites.push_back(std::move(site));
        break;
      }
      case OptTimeZone:
        if (*value == '\0') return Failed("--tz: the zone name is empty");
        b.TimeZone = value;
        break;
      case OptMaxAge:
        if (!FiniteNumber(value, b.MaximumAgeDays) || b.MaximumAgeDays < 0.0)
          return Failed("--max-age: " + Quoted(value) + " is not a number of days, 0 or more");
        break;
      case OptMagnitudes:
        if (*value == '\0') return Failed("--magnitudes: the file name is empty");
        b.MagnitudesFile = value;
        break;
      case OptMaxMagnitude:
        if (!FiniteNumber(value, b.MaximumMagnitude) || std::fabs(b.MaximumMagnitude) > 99.0)
          return Failed("--max-magnitude: " + Quoted(value) + " is not a magnitude from -99 to 99");
        // Zero and negative numbers are proper magnitudes, so no value could stand for "not
        // given"; the check against --magnitudes after the loop needs this flag.
        b.MaximumMagnitudeGiven = true;
        break;
      case OptJobs:
        if (!JobsNumber(value, b.Jobs))
          return Failed("--jobs: " + Quoted(value) + " is not a whole number from 1 to 9999");
        break;
      case OptModel: {
        std::string_view model(value);
        if (model == "sgp")
          b.Model = OrbitModel::Sgp;
        else if (model == "sgp4")
          b.Model = OrbitModel::Sgp4;
        else
          return Failed("--model: " + Quoted(value) + " is not one of sgp, sgp4");
        // Records that the model was asked for, which the value alone cannot tell when the default
        // is named explicitly.
        b.ModelGiven = true;
        break;
      }
      case OptVisible:
        b.Visible = true;
        break;
      case OptVisibleOnly:
        b.VisibleOnly = true;
        break;
      case OptTwilight:
        if (!TwilightNumber(value, b.TwilightDegrees))
          return Failed("--twilight: " + Quoted(value) +
                        " is not a number of degrees from -90 to 0");
        break;
      case OptCache:
        if (*value == '\0') return Failed("--cache: the directory name is empty");
        b.CacheDirectory = value;
        break;
      case OptRefresh:
        b.Refresh = true;
        break;
      case OptFrequency:
        // Refusing 0 matters after the loop, where a FrequencyMHz above 0 is what the --rigctld
        // check takes as a frequency having been given.
        if (!DecimalNumber(value, 1.0e-6, 1.0e6, b.FrequencyMHz) || !(b.FrequencyMHz > 0.0))
          return Failed("--frequency: " + Quoted(value) +
                        " is not a frequency in MHz above 0 and up to 1000000");
        break;
      case OptTrackStep:
        if (!DecimalNumber(value, 1.0, 3600.0, b.TrackStepSeconds))
          return Failed("--track-step: " + Quoted(value) +
                        " is not a number of seconds from 1 to 3600");
        break;
      case OptPlan:
        b.Plan = true;
        break;
      case OptSlew:
        // NumberPair lets zero and negative numbers through, so the lower limit of both speeds is
        // tested here. Zero is refused because a rotator that does not move could never finish a
        // turn.
        if (!NumberPair(value, ',', b.SlewAzimuth, b.SlewElevation) || !(b.SlewAzimuth > 0.0) ||
            !(b.SlewElevation > 0.0) || b.SlewAzimuth > 360.0 || b.SlewElevation > 360.0)
          return Failed("--slew: " + Quoted(value) +
                        " is not two speeds AZ,EL in degrees a second, above 0 and up to 360");
        break;
      case OptTurnaround:
        if (!DecimalNumber(value, 0.0, 86400.0, b.TurnaroundSeconds))
          return Failed("--turnaround: " + Quoted(value) +
                        " is not a number of seconds from 0 to 86400");
        break;
      case OptPriority: {
        std::string_view given(value);
        // The last '=' divides the text, so a satellite name may itself contain one. The weight
        // after it may have no blanks around it.
        std::size_t at = given.rfind('=');
        double weight = 0.0;
        if (at == std::string_view::npos ||
            given.substr(0, at).find_first_not_of(' ') == std::string_view::npos ||
            !DecimalNumber(given.substr(at + 1), 0.0, 1000.0, weight) ||
            std::nearbyint(weight * 1000.0) < 1.0)
          return Failed("--priority: " + Quoted(value) +
                        " is not SELECT=WEIGHT with a weight above 0 and up to 1000");
        // SELECT as --select takes it: items separated by commas.
        for (std::string& item : SplitList(given.substr(0, at))) {
          if (item.empty()) return Failed("--priority: " + Quoted(value) + " has an empty item");
          // Each item gets the full weight, not a share of it: "NOAA 15,ISS=2.5" stores 2500 for
          // NOAA 15 and 2500 for ISS.
          b.Priorities.emplace_back(std::move(item),
                                    static_cast<std::int64_t>(std::nearbyint(weight * 1000.0)));
        }
        break;
      }
      case OptRotatorRange:
        // A span of at least 360 degrees means every direction has an azimuth within the range,
        // and it also forces LOW below HIGH. -180:180 spans exactly 360 and passes; 0:270 is
        // refused.
        if (!NumberPair(value, ':', b.RotatorLow, b.RotatorHigh) || b.RotatorLow < -360.0 ||
            b.RotatorHigh > 720.0 || b.RotatorHigh - b.RotatorLow < 360.0)
          return Failed("--rotator-range: " + Quoted(value) +
                        " is not LOW:HIGH spanning 360 degrees or more, within -360:720");
        break;
      case OptTrack:
        if (*value == '\0') return Failed("--track: the satellite is empty");
        // The text is kept whole, without the splitting at commas that --select does.
        b.TrackSelect = value;
        break;
      case OptPasses:
        if (!JobsNumber(value, b.Passes))
          return Failed("--passes: " + Quoted(value) + " is not a whole number from 1 to 9999");
        break;
      case OptUntil:
        b.UntilText = value;
        break;
      case OptRotctld:
        if (*value == '\0') return Failed("--rotctld: HOST:PORT is empty");
        b.Rotctld = value;
        break;
      case OptRigctld:
        if (*value == '\0') return Failed("--rigctld: HOST:PORT is empty");
        b.Rigctld = value;
        break;
      case OptLead:
        if (!DecimalNumber(value, 0.0, 86400.0, b.LeadSeconds))
          return Failed("--lead: " + Quoted(value) + " is not a number of seconds from 0 to 86400");
        break;
      case OptRotatorStep:
        if (!DecimalNumber(value, 0.01, 90.0, b.RotatorStepDegrees))
          return Failed("--rotator-step: " + Quoted(value) +
                        " is not a number of degrees from 0.01 to 90");
        break;
      case OptPark:
        // Only the elevation can be judged here. The azimuth depends on --rotator-range, which may
        // come later on the command line, so it is checked after the loop.
        if (!NumberPair(value, ',', b.ParkAzimuth, b.ParkElevation) || b.ParkElevation < 0.0 ||
            b.ParkElevation > 90.0)
          return Failed("--park: " + Quoted(value) +
                        " is not AZ,EL with the elevation from 0 to 90");
        b.Park = true;
        break;
      default:
        break;
    }
  }
  // Whatever getopt_long did not take as an option or its value is left from optind on. This comes
  // before the choice of mode, so a stray word is an error even beside --help.
  if (optind < argc) return Failed(Quoted(argv[optind]) + ": unexpected argument");

  // The order of these tests is the precedence of the modes: --help wins over --version, and both
  // win over the rest without their requirements being checked. A bad value still comes first,
  // since the loop has already returned by then.
  if (help)
    command.Kind = CommandKind::Help;
  else if (version)
    command.Kind = CommandKind::Version;
  else if (init) {
    // --init stands alone; the two flags are tested separately because --batch and --track are not
    // put on batchOnly.
    if (batch || track || !batchOnly.empty()) return Failed("--init: takes no other option");
    if (command.InitDirectory.empty()) return Failed("--init: the directory name is empty");
    command.Kind = CommandKind::Init;
  } else if (track) {
    if (batch) return Failed("--track: not with --batch");
    if (b.Plan) return Failed("--plan: not with --track");
    if (b.SitesFile.empty() && b.Sites.empty())
      return Failed("--track: --sites FILE or --site NAME,LAT,LON is needed");
    if (b.ElementFiles.empty()) return Failed("--track: --elements FILE is needed");
    if (!b.Rigctld.empty() && !(b.FrequencyMHz > 0.0))
      return Failed("--rigctld: --frequency MHZ is needed");
    // Compared with the range as it finally stands: with the usual 0:360 a park azimuth of -10 is
    // refused, and with --rotator-range=-180:180 it is accepted.
    if (b.Park && (b.ParkAzimuth < b.RotatorLow || b.ParkAzimuth > b.RotatorHigh))
      return Failed("--park: the azimuth is outside --rotator-range");
    command.Kind = CommandKind::Track;
  } else if (!trackOnly.empty()) {
    // Reached with --batch as well as without it, so "--batch --lead 5" is told that --lead needs
    // --track.
    return Failed(trackOnly.front() + ": only with --track");
  } else if (!batch)
    return Failed(batchOnly.empty() ? "no option given"
                                    : batchOnly.front() + ": only with --batch");
  else {
    if (b.SitesFile.empty() && b.Sites.empty())
      return Failed("--batch: --sites FILE or --site NAME,LAT,LON is needed");
    if (b.ElementFiles.empty()) return Failed("--batch: --elements FILE is needed");
    // The report is the screens' own file, UTC throughout.
    if (!b.TimeZone.empty() && b.Format == OutputFormat::Report)
      return Failed("--tz: the report format is always UTC; use --format text");
    // Without a magnitudes file there is nothing to compare the limit with, so the option is
    // refused instead of being ignored.
    if (b.MaximumMagnitudeGiven && b.MagnitudesFile.empty())
      return Failed("--max-magnitude: only with --magnitudes FILE");
    command.Kind = CommandKind::Batch;
  }
  return command;
}

// Builds the help text from the option table in table order, so a new row appears here without
// further work. Only the fixed text before and after the list has to be kept in step by hand.
std::string ZenplanUsage() {
  std::string text =
      "Usage: zenplan                  the full-screen program\n"
      "       zenplan --batch --sites FILE --elements FILE [OPTION...]\n"
      "       zenplan --track SELECT --sites FILE --elements FILE [OPTION...]\n"
      "       zenplan --init DIR\n"
      "       zenplan --help | --version\n"
      "\n"
      "Options:\n";
  for (const OptionEntry& entry : Options) {
    std::string left = std::string("  --") + entry.Name;
    if (entry.Value) left += std::string(" ") + entry.Value;
    // The help column starts at 26. "  --sites FILE" is shorter and is padded up to it; "  --site
    // NAME,LAT,LON[,HEIGHT]" has 30 characters, so its help goes on the next line, indented by 26.
    // A left part of exactly 26 also wraps, which leaves at least one blank between the two
    // columns.
    if (left.size() < 26)
      left.resize(26, ' ');
    else
      left += "\n" + std::string(26, ' ');
    text += left + entry.Help + "\n";
  }
  text +=
      "\n"
      "Times are UTC unless --tz names a zone; a time written without an offset\n"
      "is in that zone. Without --start and --stop the window runs from this hour\n"
      "to the same hour tomorrow.\n"
      "\n"
      "An element file may be two-line sets or OMM; the content tells which.\n"
      "Element sets fetched from a URL are kept in the cache: a URL fetched less\n"
      "than 2 hours ago is read from there, as element services ask (--refresh\n"
      "asks again), and when the service cannot be reached the cached copy is\n"
      "used with a warning.\n"
      "\n"
      "Exit status: 0 done; 2 a bad option or value, or a file not found;\n"
      "another run-time error number when a file cannot be read or written\n"
      "(3 path not found, 5 access denied, 101 disk write error, ...);\n"
      "106 a site line that cannot be read; 69 an element service that could\n"
      "not be reached or gave no element sets (nothing is written).\n"
      "--track ends with 130 on Ctrl-C and 143 on SIGTERM, 1 when no pass is found.\n";
  return text;
}

// Ends with a newline, as the usage text does, unlike the line from UsageErrorLine.
std::string ZenplanVersion() { return "zenplan " + std::string(ZenVersionText()) + "\n"; }

// Makes the one-line message for a usage error, without a newline at its end, so the caller has to
// add one.
std::string UsageErrorLine(const std::string& error) {
  // A typed value quoted in the line shows its control characters escaped.
  return "zenplan: " + ControlsEscaped(error) + " (see zenplan --help)";
}
