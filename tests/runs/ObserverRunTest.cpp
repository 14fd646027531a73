// An observer's evening through the real binary: sites typed on the command
// line, times on a zone's clock (checked against Python's zoneinfo), the
// forms of time people write, text by default, names chosen by their
// beginning, stale element sets said, visible spans, their angles and the
// magnitudes against an independent scan (python3-sgp4 and PyEphem), and the
// calendar read back by python3-icalendar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ProgramRun.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;
// Objects at namespace scope are initialised from top to bottom of the file. AcrossTheChange
// further down calls S(), which reads this path, so Sample has to stay above it.
const fs::path Sample = fs::path(ZEN_SOURCE_DIR) / "sample";
// One fixed interpreter serves both PythonHas and ExpectCheck, so a module found by the first is
// there for the second.
const std::string Python = "/usr/bin/python3";
const std::string Checker = (fs::path(ZEN_SOURCE_DIR) / "tests" / "runs" / "observer_check.py");

// Relative names in the arguments, such as TWO.OBS or out.txt, are meant to lie in the given
// directory. A test that uses them passes its TempWorkDir here; the others name their inputs
// through S() and read standard output.
ProgramResult Zenplan(const std::vector<std::string>& arguments, const fs::path& directory = ".") {
  return RunProgram(ZENPLAN_BINARY, arguments, directory.string());
}

// The first list is taken by value, so a shared list such as AcrossTheChange is copied and stays
// as it was for the next run. The additions go to the end, and nested calls keep their order.
std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

std::string S(const char* name) { return (Sample / name).string(); }

// Whether the Python modules a check needs are there.
bool PythonHas(const std::string& modules) {
  // The text goes straight into an import statement, so a list with commas works: "sgp4, ephem"
  // becomes "import sgp4, ephem". One module that fails to import makes the interpreter exit with
  // a status other than 0, and the caller skips its test.
  return RunProgram(Python, {"-c", "import " + modules}).ExitCode == 0;
}

// Runs one check of observer_check.py; its last line starts "ok".
void ExpectCheck(const std::vector<std::string>& arguments) {
  // The interpreter takes the script first; what follows is the name of the check ("zone", "sky"
  // or "ics") and its own arguments.
  std::vector<std::string> all = {Checker};
  all.insert(all.end(), arguments.begin(), arguments.end());
  ProgramResult check = RunProgram(Python, all);
  EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
  // With position 0, rfind can match only at the very start, so the standard output as a whole has
  // to begin with "ok". A script that ends with status 0 but says something else still fails.
  EXPECT_EQ(check.Out.rfind("ok", 0), 0u) << check.Out << check.Err;
}

// Splits CSV into rows of fields, the header being row 0. Text is cut at line ends first, so a
// field must not hold a line break. Quotes only switch the meaning of commas and are dropped:
// "a,b",c gives the two fields a,b and c.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a CRLF line end in place; kept, it would become part
    // of the last field and spoil comparisons.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : line) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.push_back(field);
        field.clear();
      } else {
        field.push_back(c);
      }
    }
    // No comma follows the last field, so it is added here, even when empty: "a,b," gives three
    // fields, and an empty line gives a row with one empty field.
    fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// Finds a column by its header, so that the tests do not depend on the order of the columns. Text
// without any row makes at(0) throw, which fails the test.
std::size_t Column(const std::vector<std::vector<std::string>>& rows, const std::string& name) {
  for (std::size_t k = 0; k < rows.at(0).size(); ++k)
    if (rows[0][k] == name) return k;
  // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with column
  // 0; later failures in the same test may only follow from this one.
  ADD_FAILURE() << "no column " << name;
  return 0;
}

// The window of the LAGEOS and ISS passes across the change to summer time
// in Europe (2027-03-28T01:00Z); the sample sets are three months old there.
const std::vector<std::string> AcrossTheChange = {
    "--batch",    "--sites",     S("SITES.OBS"), "--elements",        S("LOW.TLE"),
    "--elements", S("HIGH.TLE"), "--start",      "2027-03-27T20:00Z", "--stop",
    "+12h",       "--max-age",   "999"};

TEST(ObserverRun, SitesOnTheCommandLineGiveTheFileSitesBytes) {
  // The three sample sites, typed as decimal degrees of their whole seconds.
  const std::vector<std::string> typed = {
      "--site", "Royal Obs Greenwich,51.477777777778,-0.001388888889,47",
      "--site", "Mount Wilson Obs,34.224166666667,-118.057222222222,1742",
      "--site", "Siding Spring Obs,-31.273333333333,149.064444444444,1165"};
  // No site is given here: each run adds its own, from the file, from the command line or from
  // both.
  const std::vector<std::string> common = {
      "--batch", "--elements", S("LOW.TLE"), "--start", "2026-12-22T00:00",
      "--stop",  "+1d",        "--mask",     "5",       "--list-element-sets"};
  for (const char* format : {"report", "csv"}) {
    SCOPED_TRACE(format);
    ProgramResult file = Zenplan(With(common, {"--sites", S("SITES.OBS"), "--format", format}));
    ProgramResult line = Zenplan(With(With(common, typed), {"--format", format}));
    ASSERT_EQ(file.ExitCode, 0) << file.Err;
    ASSERT_EQ(line.ExitCode, 0) << line.Err;
    // Two runs that both wrote next to nothing would also be equal; the least size rules that out.
    EXPECT_GT(file.Out.size(), 2000u);
    EXPECT_EQ(line.Out, file.Out);
  }
  // With a file: the file's sites first, then the typed ones.
  TempWorkDir dir;
  dir.Write("TWO.OBS", DosLines({"Royal Obs Greenwich 00 51 28 40 N 000 00 05 W   47",
                                 "Mount Wilson Obs    00 34 13 27 N 118 03 26 W 1742"}));
  // typed holds option and value in pairs, so elements 4 and 5 are the third site, Siding Spring.
  // With the two sites in TWO.OBS the order is that of SITES.OBS, which the comparison of the
  // whole report needs.
  ProgramResult both = Zenplan(
      With(common, {"--sites", "TWO.OBS", typed[4], typed[5], "--format", "report"}), dir.Path());
  ProgramResult file = Zenplan(With(common, {"--sites", S("SITES.OBS"), "--format", "report"}));
  ASSERT_EQ(both.ExitCode, 0) << both.Err;
  EXPECT_EQ(both.Out, file.Out);

  // A finer position is kept as typed, its header texts to the second.
  ProgramResult home = Zenplan(With(common, {"--site", "Home,52.3702,4.8952,2"}));
  ASSERT_EQ(home.ExitCode, 0) << home.Err;
  EXPECT_NE(home.Out.find("Observing Site:  Home "), std::string::npos);
  // 0.3702 of a degree is 22.212 minutes, and 0.212 of a minute is 12.72 seconds, shown as 13. The
  // longitude goes the same way: 4.8952 gives 4 degrees, 53 minutes and 42.72 seconds, shown as
  // 43.
  EXPECT_NE(home.Out.find("52 22 13 N"), std::string::npos);
  EXPECT_NE(home.Out.find("004 53 43 E"), std::string::npos);
  EXPECT_NE(home.Out.find("   2 meters AMSL"), std::string::npos);

  // A bad value: one line naming the field, exit 2, nothing written.
  const struct {
    const char* Site;
    // Text that the error line has to contain, so each case fails for its own reason and not for
    // some other mistake in the arguments.
    const char* Field;
  } bad[] = {{"Home,52.3702", "is not NAME,LAT,LON"},
             {"Home,north,4.9", "the latitude"},
             {"Home,52.37,400", "the longitude"},
             {"Home,52.37,4.9,up", "the height"},
             {"A name of more than twenty,52,4", "the name is longer than 20 characters"}};
  for (const auto& c : bad) {
    // The output file is named only so that its absence can be checked below: the site has to be
    // refused before the file is created.
    ProgramResult r = Zenplan(With(common, {"--site", c.Site, "--output", "out.txt"}), dir.Path());
    EXPECT_EQ(r.ExitCode, 2) << c.Site;
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(c.Field), std::string::npos) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_FALSE(dir.Exists("out.txt"));
  }
}

TEST(ObserverRun, ZoneTimesAgreeWithZoneinfoAcrossAChangeOfOffset) {
  if (!PythonHas("zoneinfo")) GTEST_SKIP() << "no Python zoneinfo";
  TempWorkDir dir;
  // The two runs differ only in --tz, so row k of one file is the same pass as row k of the other,
  // and the checker can hold each local time against its UTC time.
  ProgramResult utc =
      Zenplan(With(AcrossTheChange, {"--format", "csv", "--output", "utc.csv"}), dir.Path());
  ProgramResult local =
      Zenplan(With(AcrossTheChange,
                   {"--format", "csv", "--tz", "Europe/Amsterdam", "--output", "local.csv"}),
              dir.Path());
  ASSERT_EQ(utc.ExitCode, 0) << utc.Err;
  ASSERT_EQ(local.ExitCode, 0) << local.Err;
  std::vector<std::string> check = {"zone", (dir.Path() / "utc.csv").string(),
                                    (dir.Path() / "local.csv").string(), "Europe/Amsterdam"};
  ExpectCheck(check);
  // At least one pass rises in winter time and sets in summer time.
  const auto rows = CsvRows(dir.Read("local.csv"));
  std::size_t across = 0;
  // Each comparison gives a bool, counted as 0 or 1. Rise and set carry their own offsets, so a
  // pass under way at 01:00Z shows +01:00 in one column and +02:00 in the other.
  for (std::size_t k = 1; k < rows.size(); ++k)
    across += rows[k][Column(rows, "rise_time")].ends_with("+01:00") &&
              rows[k][Column(rows, "set_time")].ends_with("+02:00");
  // Without such a pass the window would not test a change of offset within one row.
  EXPECT_GT(across, 0u);

  // JSON names the zone; its window is on the zone's clock.
  ProgramResult json =
      Zenplan(With(AcrossTheChange, {"--format", "json", "--tz", "Europe/Amsterdam"}));
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  const auto document = nlohmann::json::parse(json.Out);
  // 20:00Z is 21:00 at +01:00. Twelve hours later it is 08:00Z, which is 10:00 at +02:00, so the
  // clock shows thirteen hours between start and stop.
  EXPECT_EQ(document["window"]["start"], "2027-03-27T21:00:00.000+01:00");
  EXPECT_EQ(document["window"]["stop"], "2027-03-28T10:00:00.000+02:00");
  EXPECT_EQ(document["window"]["time_zone"], "Europe/Amsterdam");

  // Text: the zone named in each site's box, every pass time the local CSV's.
  ProgramResult text = Zenplan(With(AcrossTheChange, {"--tz", "Europe/Amsterdam"}));
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_NE(text.Out.find("\u2551 Times on the clock of Europe/Amsterdam"), std::string::npos);
  EXPECT_NE(text.Out.find("Start time:  27/2100 Mar 2027"), std::string::npos);
  EXPECT_NE(text.Out.find("Stop time:  28/1000 Mar 2027"), std::string::npos);
  // Pass lines are told from the rest of the text by two leading spaces and a length over 70
  // bytes; the six characters from offset 28 are the rise time as hhmmss. A change to the table's
  // layout has to be followed here.
  std::vector<std::string> clocks;
  std::istringstream lines(text.Out);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 70 && line.compare(0, 2, "  ") == 0) clocks.push_back(line.substr(28, 6));
  // An ASSERT, because the loop below reads clocks[k - 1] for every CSV row after the header and
  // would run past the end if a line were missed.
  ASSERT_EQ(clocks.size(), rows.size() - 1);
  for (std::size_t k = 1; k < rows.size(); ++k) {
    // Milliseconds rounded to the second, as the report rounds them.
    const std::string& iso = rows[k][Column(rows, "rise_time")];
    // A rise at 21:15:29.600 gives 76529.6 seconds, rounded to 76530 and written as 211530. The
    // remainder by 86400 takes care of midnight: 23:59:59.700 rounds to 86400, which becomes
    // 000000 and not 240000.
    long seconds = std::lround(std::stoi(iso.substr(11, 2)) * 3600 +
                               std::stoi(iso.substr(14, 2)) * 60 + std::stod(iso.substr(17, 6))) %
                   86400;
    char want[16];
    std::snprintf(want, sizeof want, "%02ld%02ld%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    // clocks has no header row, so its index is one behind that of rows.
    EXPECT_EQ(clocks[k - 1], want) << iso;
  }

  // The page: the zone in its headings, the table's times with their offsets.
  ProgramResult page =
      Zenplan(With(AcrossTheChange, {"--format", "html", "--tz", "Europe/Amsterdam"}));
  ASSERT_EQ(page.ExitCode, 0) << page.Err;
  EXPECT_NE(page.Out.find("<dt>Window (Europe/Amsterdam)</dt><dd>2027-03-27T21:00:00+01:00"),
            std::string::npos);
  EXPECT_NE(page.Out.find("<th>Rise (Europe/Amsterdam)</th>"), std::string::npos);
  // Only the first 11 characters, the date and its T, are looked for in the page; the time of day
  // is left out of the search.
  const std::string firstRise = rows[1][Column(rows, "rise_time")];
  // The CSV's milliseconds rounded to the page's second, offset kept.
  EXPECT_NE(page.Out.find("<td>" + firstRise.substr(0, 11)), std::string::npos) << firstRise;
  // A cell whose time ends in the summer offset, with the next cell opening straight after it: the
  // page does not close its td elements.
  EXPECT_NE(page.Out.find("+02:00<td>"), std::string::npos);

  // "local" is the system's zone: TZ when it names one.
  ::setenv("TZ", "Europe/Amsterdam", 1);
  // TZ is set in the test's own process and has to reach zenplan through the inherited
  // environment. It is removed right after this run, so that later runs do not see it.
  ProgramResult system = Zenplan(With(AcrossTheChange, {"--format", "csv", "--tz", "local"}));
  ::unsetenv("TZ");
  // The zone found through TZ has to give the same bytes as the same zone named outright.
  EXPECT_EQ(system.Out, dir.Read("local.csv"));

  // A zone that does not exist, or one asked of the report: exit 2.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--tz", "Mars/Olympus_Mons"},
        std::vector<std::string>{"--tz", "Europe/Amsterdam", "--format", "report"}}) {
    ProgramResult r = Zenplan(With(AcrossTheChange, wrong));
    EXPECT_EQ(r.ExitCode, 2) << r.Err;
    EXPECT_NE(r.Err.find("--tz: "), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
  }
}

// The window JSON reports for given --start, --stop and --tz values.
std::pair<std::string, std::string> WindowOf(const std::vector<std::string>& times) {
  // Only the window is read from the result, so one satellite is enough. The caller's times come
  // last and may leave out --stop or --tz to test the defaults.
  ProgramResult r = Zenplan(With({"--batch", "--sites", S("SITES.OBS"), "--elements", S("LOW.TLE"),
                                  "--select", "HST", "--format", "json"},
                                 times));
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  // After a failed run there may be no JSON, and parse would throw. The pair of empty strings
  // returned instead also fails the caller's comparison, with the expected times in its message.
  if (r.ExitCode != 0) return {};
  const auto document = nlohmann::json::parse(r.Out);
  return {document["window"]["start"], document["window"]["stop"]};
}

TEST(ObserverRun, TimeFormsPeopleWrite) {
  // The same six hours, 18:00 to 24:00 UTC on 24 December, in every form;
  // with --tz the window is written on the zone's clock.
  const struct {
    // The trace below reads elements 1 and 3, so each entry has to begin with --start, its value,
    // --stop and its value; --tz may only follow them.
    std::vector<std::string> Times;
    // The offsets lead to one moment: 19:00+01:00 is 18:00Z, and 19:00-0500 is midnight UTC. A
    // time without an offset is read on the clock of --tz, so 13:00 in New York, at -05:00, is
    // 18:00Z as well.
    const char *Start, *Stop;
  } same[] = {
      {{"--start", "2026-12-24T18:00", "--stop", "2026-12-25T00:00"},
       "2026-12-24T18:00:00.000Z",
       "2026-12-25T00:00:00.000Z"},
      {{"--start", "2026-12-24T18:00Z", "--stop", "+6h"},
       "2026-12-24T18:00:00.000Z",
       "2026-12-25T00:00:00.000Z"},
      {{"--start", "24/1800 Dec 2026", "--stop", "+360m"},
       "2026-12-24T18:00:00.000Z",
       "2026-12-25T00:00:00.000Z"},
      {{"--start", "2026-12-24T19:00:00+01:00", "--stop", "2026-12-24T19:00-0500"},
       "2026-12-24T18:00:00.000Z",
       "2026-12-25T00:00:00.000Z"},
      {{"--start", "2026-12-24T19:00", "--stop", "2026-12-25T01:00", "--tz", "Europe/Amsterdam"},
       "2026-12-24T19:00:00.000+01:00",
       "2026-12-25T01:00:00.000+01:00"},
      {{"--start", "2026-12-24T13:00:00", "--stop", "+6h", "--tz", "America/New_York"},
       "2026-12-24T13:00:00.000-05:00",
       "2026-12-24T19:00:00.000-05:00"},
  };
  for (const auto& c : same) {
    SCOPED_TRACE(c.Times[1] + " " + c.Times[3]);
    EXPECT_EQ(WindowOf(c.Times), std::make_pair(std::string(c.Start), std::string(c.Stop)));
  }
  // Seconds are kept; the default stop is a day on.
  EXPECT_EQ(WindowOf({"--start", "2026-12-24T18:00:30Z"}),
            std::make_pair(std::string("2026-12-24T18:00:30.000Z"),
                           std::string("2026-12-25T18:00:30.000Z")));
  EXPECT_EQ(WindowOf({"--start", "2026-12-24T18:00", "--stop", "+2d"}).second,
            "2026-12-26T18:00:00.000Z");

  // now: the clock's time, to the second.
  const std::time_t before = std::time(nullptr);
  // The program reads its clock somewhere between the two calls of time(), so its start has to lie
  // between before and after, both included. An exact value would fail whenever a second passed
  // during the run.
  std::pair<std::string, std::string> now = WindowOf({"--start", "now", "--stop", "+90m"});
  const std::time_t after = std::time(nullptr);
  // strptime fills only the fields its format names, while timegm looks at others too; they start
  // at zero.
  std::tm when{};
  // The format ends at the seconds, so the ".000Z" after them is left unread. A null result means
  // the text did not have the expected form.
  ASSERT_NE(strptime(now.first.c_str(), "%Y-%m-%dT%H:%M:%S", &when), nullptr) << now.first;
  // timegm takes the fields as UTC, as the Z in the text says; mktime would shift them by the zone
  // of the machine.
  const std::time_t start = timegm(&when);
  EXPECT_GE(start, before);
  EXPECT_LE(start, after);
  ASSERT_NE(strptime(now.second.c_str(), "%Y-%m-%dT%H:%M:%S", &when), nullptr) << now.second;
  EXPECT_EQ(timegm(&when) - start, 90 * 60);

  // Mistakes name the option.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--start", "2026-12-24T18:00", "--stop", "+6x"},
        std::vector<std::string>{"--start", "2026-12-24T18:00+25:00"},
        std::vector<std::string>{"--start", "2026-12-24T18:00:61"},
        std::vector<std::string>{"--start", "tomorrow"}}) {
    ProgramResult r =
        Zenplan(With({"--batch", "--sites", S("SITES.OBS"), "--elements", S("LOW.TLE")}, wrong));
    EXPECT_EQ(r.ExitCode, 2) << r.Err;
    // Each list ends with the mistaken option and its value, so the option is the last element but
    // one: --stop in the first list, --start in the others. The error line has to begin with it
    // and go on with the quoted value.
    EXPECT_EQ(r.Err.rfind("zenplan: " + wrong[wrong.size() - 2] + ": '", 0), 0u) << r.Err;
  }
  // A fraction of a second is named as such, not as a strange offset.
  ProgramResult fraction = Zenplan({"--batch", "--sites", S("SITES.OBS"), "--elements",
                                    S("LOW.TLE"), "--start", "2026-12-24T18:00:30.5Z"});
  EXPECT_EQ(fraction.ExitCode, 2) << fraction.Err;
  EXPECT_NE(fraction.Err.find("'2026-12-24T18:00:30.5Z' has a fraction of a second"),
            std::string::npos)
      << fraction.Err;
}

TEST(ObserverRun, TextIsTheDefaultAndADashIsStandardOutput) {
  TempWorkDir dir;
  // Neither --format nor --output is given, so the first run shows both defaults.
  const std::vector<std::string> choices = {"--batch",         "--sites",    S("SITES.OBS"),
                                            "--elements",      S("LOW.TLE"), "--start",
                                            "2026-12-22T00:00"};
  ProgramResult plain = Zenplan(choices, dir.Path());
  ProgramResult text = Zenplan(With(choices, {"--format", "text"}), dir.Path());
  ProgramResult dash = Zenplan(With(choices, {"--output", "-"}), dir.Path());
  ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
  EXPECT_EQ(plain.Out, text.Out);
  EXPECT_EQ(dash.Out, text.Out);
  EXPECT_EQ(plain.Out.find('\r'), std::string::npos);
  EXPECT_NE(plain.Out.find("\u2551 Satellite    Date"), std::string::npos);  // UTF-8 boxes
  // All three runs had this directory as their own, so one look at the end covers each of them.
  EXPECT_TRUE(fs::is_empty(dir.Path()));                                     // no file named "-"
}

TEST(ObserverRun, NamesChosenByTheirBeginning) {
  const std::vector<std::string> choices = {
      "--batch",        "--sites", S("SITES.OBS"),     "--elements", S("LOW.TLE"), "--elements",
      S("SUNSYNC.TLE"), "--start", "2026-12-22T00:00", "--format",   "csv"};
  // The name in the element file is ISS (ZARYA): the choice ignores letter case and needs only the
  // first word.
  ProgramResult byPrefix = Zenplan(With(choices, {"--select", "iss"}));
  ProgramResult byNumber = Zenplan(With(choices, {"--select", "25544"}));
  ASSERT_EQ(byPrefix.ExitCode, 0) << byPrefix.Err;
  EXPECT_EQ(byPrefix.Out, byNumber.Out);
  // The notice goes to standard error, so the schedule on standard output stays the same as for a
  // choice by number, where nothing has to be explained.
  EXPECT_EQ(byPrefix.Err, "zenplan: --select: 'iss' chooses ISS (ZARYA) (25544)\n");
  EXPECT_EQ(byNumber.Err, "");

  ProgramResult noaa = Zenplan(With(choices, {"--select", "NOAA"}));
  ASSERT_EQ(noaa.ExitCode, 0) << noaa.Err;
  EXPECT_EQ(
      noaa.Err,
      "zenplan: --select: 'NOAA' chooses NOAA 15 (25338), NOAA 18 (28654), NOAA 19 (33591)\n");
  // A satellite has a row for each pass; the set leaves one entry for each number, taken from the
  // second column.
  std::set<std::string> numbers;
  const auto rows = CsvRows(noaa.Out);
  for (std::size_t k = 1; k < rows.size(); ++k) numbers.insert(rows[k][1]);
  // Equality works both ways: each of the three satellites named in the notice has at least one
  // pass, and no other satellite slipped in.
  EXPECT_EQ(numbers, (std::set<std::string>{"25338", "28654", "33591"}));

  // A hyphen ends a word too; an exact name is no beginning; a part of a
  // word chooses nothing.
  EXPECT_EQ(Zenplan(With(choices, {"--select", "meteor"})).Err,
            "zenplan: --select: 'meteor' chooses METEOR-M 2 (40069)\n");
  // This is the whole name apart from letter case, so it counts as exact and no notice is written.
  EXPECT_EQ(Zenplan(With(choices, {"--select", "noaa 15"})).Err, "");
  // NOA stops inside the word NOAA; ZARYA is a whole word of ISS (ZARYA), but not its beginning.
  for (const char* none : {"NOA", "ZARYA"}) {
    ProgramResult r = Zenplan(With(choices, {"--select", none}));
    EXPECT_EQ(r.ExitCode, 2) << none;
    EXPECT_EQ(r.Err, std::string("zenplan: --select: '") + none +
                         "' names no element set (see zenplan --help)\n");
  }
}

TEST(ObserverRun, StaleElementSetsAreSaidOnce) {
  const std::vector<std::string> choices = {"--batch",        "--sites",    S("SITES.OBS"),
                                            "--elements",     S("LOW.TLE"), "--select",
                                            "HST,ISS (ZARYA)"};
  // HST's epoch 2026-12-20T16:30Z, the ISS's 2026-12-20T12:25Z.
  ProgramResult late = Zenplan(With(choices, {"--start", "2027-01-20T00:00", "--stop", "+1d"}));
  ASSERT_EQ(late.ExitCode, 0) << late.Err;
  // From 20 December 16:30:53 to 20 January 00:00 is 31 days less about 16.5 hours, so 30.3 days;
  // the ISS's earlier epoch gives 30.5. There are three sites in the file, yet each set is named
  // once.
  EXPECT_EQ(late.Err,
            "zenplan: warning: HST (20580): its epoch 2026-12-20T16:30:53Z is 30.3 days before "
            "the window's start; its passes may be minutes off\n"
            "zenplan: warning: ISS (ZARYA) (25544): its epoch 2026-12-20T12:25:40Z is 30.5 days "
            "before the window's start; its passes may be minutes off\n");
  ProgramResult early = Zenplan(With(choices, {"--start", "2026-11-01T00:00", "--stop", "+1d"}));
  // Here the epoch lies after the window, so the age counts from the stop, 2 November 00:00: 48
  // days and 16.5 hours make 48.7.
  EXPECT_NE(early.Err.find("HST (20580): its epoch 2026-12-20T16:30:53Z is 48.7 days after the "
                           "window's stop"),
            std::string::npos)
      << early.Err;
  // Three ways to stay quiet: a limit of 31 days, above both ages of 30.3 and 30.5; epochs only
  // nine to ten days before the start; and a window that contains both epochs, although it starts
  // more than 19 days before them.
  for (const std::vector<std::string>& quiet :
       {std::vector<std::string>{"--start", "2027-01-20T00:00", "--max-age", "31"},
        std::vector<std::string>{"--start", "2026-12-30T00:00"},
        std::vector<std::string>{"--start", "2026-12-01T00:00", "--stop", "2027-01-01T00:00"}}) {
    ProgramResult r = Zenplan(With(choices, quiet));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "") << quiet[1];
  }
}

TEST(ObserverRun, SpansAnglesAndMagnitudesAgainstAnIndependentScan) {
  if (!PythonHas("sgp4, ephem")) GTEST_SKIP() << "python3-sgp4 or python3-ephem missing";
  TempWorkDir dir;
  // Both files are joined into one, so that zenplan and the checker, which takes a single file of
  // sets, work from the same elements.
  dir.Write("SETS.TLE", ReadWholeFile(Sample / "LOW.TLE") + ReadWholeFile(Sample / "SUNSYNC.TLE"));
  const std::vector<std::string> choices = {"--batch",
                                            "--site",
                                            "Home,52.3702,4.8952,2",
                                            "--elements",
                                            "SETS.TLE",
                                            "--magnitudes",
                                            S("MAGNITUDES.TXT"),
                                            "--model",
                                            "sgp4",
                                            "--start",
                                            "2026-12-20T12:00",
                                            "--stop",
                                            "+4d",
                                            "--format",
                                            "csv"};
  ProgramResult all = Zenplan(With(choices, {"--output", "all.csv"}), dir.Path());
  ASSERT_EQ(all.ExitCode, 0) << all.Err;
  // The arguments after the two files are the latitude, longitude and height of the site, the same
  // as in --site, and the minimum elevation: 10 when no option sets it, 30 in the second check
  // below.
  ExpectCheck({"sky", (dir.Path() / "all.csv").string(), (dir.Path() / "SETS.TLE").string(),
               "52.3702", "4.8952", "2", "10", S("MAGNITUDES.TXT")});
  // A higher minimum elevation shortens the spans: checked the same way.
  ProgramResult high =
      Zenplan(With(choices, {"--min-elevation", "30", "--output", "high.csv"}), dir.Path());
  ASSERT_EQ(high.ExitCode, 0) << high.Err;
  ExpectCheck({"sky", (dir.Path() / "high.csv").string(), (dir.Path() / "SETS.TLE").string(),
               "52.3702", "4.8952", "2", "30", S("MAGNITUDES.TXT")});

  // --max-magnitude keeps the passes at least that bright, and only them.
  const auto rows = CsvRows(dir.Read("all.csv"));
  const std::size_t magnitude = Column(rows, "magnitude");
  // The header goes in first, so that the list can be compared as a whole with the rows of the
  // filtered run.
  std::vector<std::vector<std::string>> bright = {rows[0]};
  // The test for an empty field has to come first: a pass may have no magnitude, and std::stod
  // throws on empty text. Smaller numbers are brighter, so "at least as bright as 0" means 0.0 or
  // less, the limit included.
  for (std::size_t k = 1; k < rows.size(); ++k)
    if (!rows[k][magnitude].empty() && std::stod(rows[k][magnitude]) <= 0.0)
      bright.push_back(rows[k]);
  // The filter has to keep at least one pass and, by the next line, drop at least one; otherwise
  // the comparison would prove little.
  ASSERT_GT(bright.size(), 1u);
  ASSERT_LT(bright.size(), rows.size());
  ProgramResult kept = Zenplan(With(choices, {"--max-magnitude", "0"}), dir.Path());
  ASSERT_EQ(kept.ExitCode, 0) << kept.Err;
  EXPECT_EQ(CsvRows(kept.Out), bright);

  // JSON: the same fields, null where there is no span or magnitude.
  ProgramResult json = Zenplan(With(choices, {"--format", "json"}), dir.Path());
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  const auto document = nlohmann::json::parse(json.Out);
  // Starts at 1 to step over the CSV header. Only one site was given, so its passes stand in the
  // same order as the rows.
  std::size_t k = 1;
  for (const auto& pass : document["sites"][0]["passes"]) {
    // at() throws if the JSON holds more passes than the CSV; the check after the loop catches the
    // opposite case.
    const auto& r = rows.at(k++);
    if (r[magnitude].empty()) {
      EXPECT_TRUE(pass["magnitude"].is_null());
      EXPECT_TRUE(pass["magnitude_time"].is_null());
    } else {
      // Exact equality of doubles is right here: both sides are read from decimal text, and the
      // same number written in both formats gives the same double.
      EXPECT_EQ(pass["magnitude"].get<double>(), std::stod(r[magnitude]));
      // Relies on the time of the magnitude being the column right after the magnitude itself.
      EXPECT_EQ(pass["magnitude_time"], r[magnitude + 1]);
    }
    if (pass["visible_start"].is_null()) {
      EXPECT_TRUE(pass["visible_start_azimuth"].is_null());
    }
  }
  EXPECT_EQ(k, rows.size());

  // A magnitudes file with a line that does not read: exit 2, its line named.
  dir.Write("BAD.TXT", "25544 -1.8 ISS\n# fine\n\n20580 bright\n");
  ProgramResult bad = Zenplan(With(choices, {"--magnitudes", "BAD.TXT"}), dir.Path());
  EXPECT_EQ(bad.ExitCode, 2);
  EXPECT_NE(bad.Err.find("BAD.TXT line 4"), std::string::npos) << bad.Err;
}

TEST(ObserverRun, AMagnitudesFileWithAByteOrderMarkReadsAsWithout) {
  TempWorkDir dir;
  // These three bytes are the UTF-8 byte order mark. If they were taken as text, they would stand
  // in front of the first character of the first line.
  dir.Write("BOM.TXT", "\xEF\xBB\xBF" + ReadWholeFile(Sample / "MAGNITUDES.TXT"));
  const std::vector<std::string> choices = {"--batch",
                                            "--site",
                                            "Home,52.3702,4.8952,2",
                                            "--elements",
                                            S("LOW.TLE"),
                                            "--start",
                                            "2026-12-24T00:00",
                                            "--stop",
                                            "+1d",
                                            "--format",
                                            "csv",
                                            "--output",
                                            "-"};
  ProgramResult plain = Zenplan(With(choices, {"--magnitudes", S("MAGNITUDES.TXT")}), dir.Path());
  ProgramResult marked = Zenplan(With(choices, {"--magnitudes", "BOM.TXT"}), dir.Path());
  ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
  EXPECT_EQ(marked.ExitCode, 0) << marked.Err;
  // The magnitudes are part of the CSV, so equal bytes show that the marked file gave the same
  // values, its first line included.
  EXPECT_EQ(marked.Out, plain.Out);
}

TEST(ObserverRun, CalendarReadBackByARealParser) {
  if (!PythonHas("icalendar")) GTEST_SKIP() << "python3-icalendar missing";
  TempWorkDir dir;
  // A site name with the characters a calendar text must escape, and one
  // long enough to be folded.
  const std::vector<std::string> choices =
      With(AcrossTheChange, {"--site", "Home; \"sweet\"\\ Caf\u00e9,52.3702,4.8952,2",
                             "--magnitudes", S("MAGNITUDES.TXT")});
  // Written once and without --tz, so its times are in UTC; both calendars below are checked
  // against this one file.
  ProgramResult csv = Zenplan(With(choices, {"--format", "csv", "--output", "p.csv"}), dir.Path());
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  // The empty text stands for a run without --tz; the tests of *zone below tell the two rounds
  // apart.
  for (const char* zone : {"", "Europe/Amsterdam"}) {
    SCOPED_TRACE(zone);
    std::vector<std::string> more = {"--format", "ics", "--output", "p.ics"};
    if (*zone) more.insert(more.end(), {"--tz", zone});
    ProgramResult ics = Zenplan(With(choices, more), dir.Path());
    ASSERT_EQ(ics.ExitCode, 0) << ics.Err;
    std::vector<std::string> check = {"ics", (dir.Path() / "p.ics").string(),
                                      (dir.Path() / "p.csv").string()};
    // The checker gets a zone only when the calendar was written with one.
    if (*zone) check.push_back(zone);
    ExpectCheck(check);
    const std::string calendar = dir.Read("p.ics");
    // The line ends are part of the match, since iCalendar asks for CRLF.
    EXPECT_EQ(calendar.rfind("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n", 0), 0u);
    // The two sides have to agree: a zone definition is there when a zone was asked for, and
    // absent from a calendar in UTC.
    EXPECT_EQ(calendar.find("BEGIN:VTIMEZONE") != std::string::npos, *zone != '\0');
    // The same pass keeps its UID from run to run.
    ProgramResult again = Zenplan(With(choices, {"--format", "ics"}), dir.Path());
    // The second run has no --tz, so it can be compared only in the round without a zone. The
    // whole text has to be equal, not just the UIDs, so nothing in it may depend on the moment of
    // the run.
    if (!*zone) {
      EXPECT_EQ(again.Out, calendar);
    }
  }
}

}  // namespace
