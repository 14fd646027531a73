// zenplan --batch through the real binary: the report equal byte for byte to
// the one the screens write for the same choices, the other formats agreeing
// with it line by line, and every error with its message, its exit code and
// nothing left at --output.
#include <gtest/gtest.h>

#if __has_include("tests/PtyRunner.h")

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ProgramRun.h"
#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"
#include "tests/runs/ZenplanScript.h"

namespace {

namespace fs = std::filesystem;
const fs::path Fixture = fs::path(ZEN_FIXTURES_DIR) / "schedulerun";

// The program runs with the given directory as its working directory, so relative names such as
// out.txt are looked up and written there. By default it is the test's own.
ProgramResult Zenplan(const std::vector<std::string>& arguments, const fs::path& directory = ".") {
  return RunProgram(ZENPLAN_BINARY, arguments, directory.string());
}

// The choices of the checked schedule run: three sites, LAGEOS 1, ISS and
// NOAA 15 of four, 21 to 23 December, mask 5, at least 2 minutes.
// SGP's figures: the golden schedule is the screens' with a seven-line
// configuration.
std::vector<std::string> FixtureChoices() {
  // The values are deliberately mixed in form: --select takes catalogue numbers and a name in
  // lower case, and the two ends of the window are written once in the report's style and once as
  // ISO. Other tests append to this list, so a single-valued option given here, such as --format,
  // is only a starting value.
  return {"--batch",
          "--model",
          "sgp",
          "--sites",
          (Fixture / "SITES.OBS").string(),
          "--elements",
          (Fixture / "SATS.TLE").string(),
          "--select",
          "8820,iss (zarya),25338",
          "--start",
          "21/0000 Dec 2026",
          "--stop",
          "2026-12-23T00:00Z",
          "--mask",
          "5",
          "--min-duration",
          "2",
          "--list-element-sets",
          "--format",
          "report"};
}

// The list is taken by value, so the caller's copy stays as it was. Appending matters: a later
// --format, --start or --output replaces an earlier one, while a second --elements adds another
// file.
std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Directory iteration has no defined order, so the names are sorted before they can be compared
// with a fixed list. Hidden files are listed too, which lets a leftover temporary of any name show
// up.
std::vector<std::string> DirectoryEntries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BatchRun, ReportEqualsTheScreensScheduleByteForByte) {
  const std::string expected = ReadWholeFile(Fixture / "expected" / "SCHEDULE.OUT");
  // Without --output the schedule goes to standard output. Standard error has to stay empty, so
  // even a warning on these inputs fails the test.
  ProgramResult toStdout = Zenplan(FixtureChoices());
  EXPECT_EQ(toStdout.ExitCode, 0) << toStdout.Err;
  EXPECT_EQ(toStdout.Err, "");
  EXPECT_EQ(toStdout.Out, expected);

  TempWorkDir dir;
  // The same choices now go to a file with two workers. Standard output must then be empty and the
  // file must hold the same bytes, so neither the destination nor the worker count may alter the
  // report.
  ProgramResult toFile =
      Zenplan(With(FixtureChoices(), {"--output", "out.txt", "--jobs", "2"}), dir.Path());
  EXPECT_EQ(toFile.ExitCode, 0) << toFile.Err;
  EXPECT_EQ(toFile.Out, "");
  EXPECT_EQ(dir.Read("out.txt"), expected);
  EXPECT_EQ(DirectoryEntries(dir.Path()),
            std::vector<std::string>{"out.txt"});  // no temporary left
}

// Over the bundled sample data: the screens' run and a batch run of the
// same choices write the same file.
TEST(BatchRun, SameFileAsTheScreensOnTheSampleData) {
  // The screens and the batch run both work in this copy, where they find the sample files by name
  // and leave their output without touching the source tree.
  TempWorkDir dir;
  fs::copy(fs::path(ZEN_SOURCE_DIR) / "sample", dir.Path(), fs::copy_options::recursive);
  ZenplanScript script;
  script.Marks = " \r";  // the first two entries: HST and ISS
  script.Marked = "generation:   2";
  // This is typed as 23 December 2026, 06:00, and has to match --stop of the batch run below.
  // Changing one without the other makes the two files differ.
  script.Finish = "230600dec2026";
  std::vector<PtyStep> steps = StepsToSchedule(script);
  // The last step sends nothing and only waits for the closing message, so that SCHEDULE.OUT is
  // complete when it is read.
  steps.push_back({"<Calculations complete>", ""});
  PtyResult screens = RunInPty(ZENPLAN_BINARY, dir.Path().string(), steps, 60);
  ASSERT_FALSE(screens.TimedOut) << screens.ScreenText();
  const std::string interactive = dir.Read("SCHEDULE.OUT");
  ASSERT_FALSE(interactive.empty());

  // No model, mask or minimum duration is given, so this also compares the batch defaults with
  // what the screens use. The output has its own name and cannot overwrite the file of the
  // screens.
  ProgramResult batch =
      Zenplan({"--batch", "--sites", "SITES.OBS", "--elements", "LOW.TLE", "--select",
               "HST,ISS (ZARYA)", "--start", "2026-12-22T00:00", "--stop", "2026-12-23T06:00",
               "--list-element-sets", "--format", "report", "--output", "BATCH.OUT"},
              dir.Path());
  ASSERT_EQ(batch.ExitCode, 0) << batch.Err;
  EXPECT_EQ(dir.Read("BATCH.OUT"), interactive);
}

// Times are kept as the report's six digits, hhmmss. Angles holds azimuth then elevation for rise,
// closest and set, so even places are azimuths and odd ones elevations; ExpectAgrees relies on
// this order.
struct ReportLine {
  std::string Name, Rise, Closest, Set;
  int Angles[6];
  std::string Note;
};

// The pass lines of a report, each with its fields (column layout of the
// pass line, names of up to 11 characters and no wide numbers).
std::vector<ReportLine> PassLinesOf(const std::string& report) {
  std::vector<ReportLine> lines;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A pass line is known by its shape alone: two leading blanks and at least 76 characters,
    // enough to reach the end of the note at columns 73 to 75. Headings, frames and short lines
    // drop out here. A line that passes but has no number in an angle column makes std::stoi
    // throw.
    if (line.size() < 76 || line.compare(0, 2, "  ") != 0) continue;
    ReportLine pass;
    pass.Name = line.substr(2, 11);
    while (!pass.Name.empty() && pass.Name.back() == ' ') pass.Name.pop_back();
    // The three events repeat every 15 columns: times start at 28, 43 and 58, azimuths at 35, 50
    // and 65, elevations at 39, 54 and 69. A change to the pass line's layout has to be carried
    // into all of these positions.
    pass.Rise = line.substr(28, 6);
    pass.Closest = line.substr(43, 6);
    pass.Set = line.substr(58, 6);
    const std::size_t at[6] = {35, 39, 50, 54, 65, 69};
    const std::size_t width[6] = {3, 2, 3, 2, 3, 2};
    for (int k = 0; k < 6; ++k) pass.Angles[k] = std::stoi(line.substr(at[k], width[k]));
    pass.Note = line.substr(73, 3);
    lines.push_back(pass);
  }
  return lines;
}

// "2026-12-21T01:32:42.532Z" to the report's "013243", rounded to the second.
std::string ClockOf(const std::string& iso) {
  // The fields are cut at the fixed places of the ISO form: hours at 11, minutes at 14, and six
  // characters of seconds with their milliseconds at 17.
  int h = std::stoi(iso.substr(11, 2)), m = std::stoi(iso.substr(14, 2));
  double s = std::stod(iso.substr(17, 6));
  // Rounding the whole time of day, not just the seconds, carries into minutes and hours:
  // 01:32:42.532 is 5562.532 seconds, becomes 5563 and gives 013243. The remainder turns
  // 23:59:59.6, which rounds to 86400, into 000000.
  long total = std::lround(h * 3600 + m * 60 + s) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", static_cast<int>(total / 3600 % 24),
                static_cast<int>(total / 60 % 60), static_cast<int>(total % 60));
  return text;
}

void ExpectAgrees(const ReportLine& report, const std::string& name, const std::string times[3],
                  const double angles[6], const std::string& note, std::size_t k) {
  // The report has room for 11 characters of a name, so the full name from the other format is cut
  // to that length first.
  EXPECT_EQ(report.Name, name.substr(0, 11)) << k;
  EXPECT_EQ(report.Rise, ClockOf(times[0])) << k;
  EXPECT_EQ(report.Closest, ClockOf(times[1])) << k;
  EXPECT_EQ(report.Set, ClockOf(times[2])) << k;
  for (int a = 0; a < 6; ++a) {
    double degrees = angles[a];
    // Only azimuths sit at even places. One of 359.70 rounds to 360, which the report shows as 0,
    // so it is compared as 0; otherwise the difference would be almost a full turn.
    if (a % 2 == 0 && std::nearbyint(degrees) == 360) degrees = 0;
    // Two decimals rounded again to whole degrees: at most the rounding step apart.
    EXPECT_LE(std::fabs(report.Angles[a] - degrees), 0.5 + 0.005 + 1e-9) << k << " angle " << a;
  }
  // Any note in the report other than NRS, blanks included, counts as empty, since the other
  // formats leave the field empty for it.
  EXPECT_EQ(report.Note == "NRS" ? "NRS" : "", note) << k;
}

TEST(BatchRun, CsvJsonAndTextAgreeWithTheReportLineByLine) {
  // The stored schedule is the reference here, not a fresh report run. The test before this one
  // ties the report format to the same file.
  const std::string report = ReadWholeFile(Fixture / "expected" / "SCHEDULE.OUT");
  const std::vector<ReportLine> lines = PassLinesOf(report);
  // If the column rules in PassLinesOf stopped matching, the list would come back empty and the
  // loops below would compare nothing. This lower bound prevents that.
  ASSERT_GT(lines.size(), 20u);

  ProgramResult csv = Zenplan(With(FixtureChoices(), {"--format", "csv"}));
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(csv.Out);
  std::string row;
  while (std::getline(in, row)) {
    // Every CSV row, the header included, must end in CR LF. std::getline takes the LF, so the CR
    // has to be the last character left, and it is removed before splitting.
    ASSERT_FALSE(row.empty());
    ASSERT_EQ(row.back(), '\r');
    row.pop_back();
    std::vector<std::string> fields;
    std::stringstream split(row);  // these names hold no comma or quote
    std::string field;
    while (std::getline(split, field, ',')) fields.push_back(field);
    // Splitting with std::getline yields no field after a final comma: "a,b," gives only a and b.
    // The missing empty one is added, so that the field count below holds for rows whose last
    // value is empty.
    if (row.back() == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  ASSERT_EQ(rows.size(), lines.size() + 1);
  EXPECT_EQ(rows[0][0], "site");
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Row 0 is the header, so pass k is in row k + 1. Each event takes three fields from 3 on:
    // time, azimuth, elevation. The name is field 2 and the note field 13.
    const auto& r = rows[k + 1];
    ASSERT_EQ(r.size(), 32u) << k;  // the range fields follow the others
    const std::string times[3] = {r[3], r[6], r[9]};
    const double angles[6] = {std::stod(r[4]), std::stod(r[5]),  std::stod(r[7]),
                              std::stod(r[8]), std::stod(r[10]), std::stod(r[11])};
    ExpectAgrees(lines[k], r[2], times, angles, r[13], k);
  }

  ProgramResult json = Zenplan(With(FixtureChoices(), {"--format", "json"}));
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  nlohmann::json document = nlohmann::json::parse(json.Out);
  EXPECT_EQ(document["window"]["start"], "2026-12-21T00:00:00.000Z");
  EXPECT_EQ(document["conditions"]["mask"], 5);
  EXPECT_EQ(document["conditions"]["min_duration"], 2);
  ASSERT_EQ(document["element_sets"].size(), 3u);
  ASSERT_EQ(document["sites"].size(), 3u);
  // The report lists its passes site after site, so k runs on across sites instead of starting
  // again. The check inside the loop stops an extra pass from reading beyond the report's lines,
  // and the one after it finds missing passes.
  std::size_t k = 0;
  for (const auto& site : document["sites"]) {
    for (const auto& pass : site["passes"]) {
      ASSERT_LT(k, lines.size());
      const std::string times[3] = {pass["rise_time"], pass["closest_time"], pass["set_time"]};
      const double angles[6] = {pass["rise_azimuth"],    pass["rise_elevation"],
                                pass["closest_azimuth"], pass["closest_elevation"],
                                pass["set_azimuth"],     pass["set_elevation"]};
      ExpectAgrees(lines[k], pass["name"], times, angles, pass["note"], k);
      EXPECT_EQ(rows[k + 1][0], site["name"]) << k;
      ++k;
    }
  }
  EXPECT_EQ(k, lines.size());

  // The text form: the same lines in UTF-8 with LF, a blank line per page.
  ProgramResult text = Zenplan(With(FixtureChoices(), {"--format", "text"}));
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  // The text form has no carriage returns or form feeds. Each form feed of the report becomes one
  // more line feed, which is why the expected count of line ends adds the two.
  EXPECT_EQ(text.Out.find('\r'), std::string::npos);
  EXPECT_EQ(text.Out.find('\f'), std::string::npos);
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the frame's corner. Later pages begin with the same corner after a blank line.
  EXPECT_EQ(text.Out.rfind("\u2554", 0), 0u);
  EXPECT_EQ(std::count(text.Out.begin(), text.Out.end(), '\n'),
            std::count(report.begin(), report.end(), '\n') +
                std::count(report.begin(), report.end(), '\f'));
  EXPECT_NE(text.Out.find("\n\n\u2554"), std::string::npos);
}

// Rows of a CSV text whose fields hold no comma or quote.
std::vector<std::vector<std::string>> SimpleCsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string row;
  while (std::getline(in, row)) {
    if (!row.empty() && row.back() == '\r') row.pop_back();
    std::vector<std::string> fields;
    std::size_t at = 0;
    // Cutting at each comma found and then adding the rest keeps a trailing empty field without a
    // special case: "a,b," gives a, b and an empty string. An empty line gives a row of one empty
    // field.
    for (std::size_t comma; (comma = row.find(',', at)) != std::string::npos; at = comma + 1)
      fields.push_back(row.substr(at, comma - at));
    fields.push_back(row.substr(at));
    rows.push_back(fields);
  }
  return rows;
}

// The visibility fields of CSV and JSON read back, and what --visible,
// --visible-only and --twilight do to every format.
TEST(BatchRun, VisibilityFieldsAndOptionsOnTheSampleData) {
  const fs::path sample = fs::path(ZEN_SOURCE_DIR) / "sample";
  // Without --select every element set of both files takes part, which gives passes with and
  // without a visible span, as the counts below require.
  const std::vector<std::string> choices = {"--batch",
                                            "--sites",
                                            (sample / "SITES.OBS").string(),
                                            "--elements",
                                            (sample / "LOW.TLE").string(),
                                            "--elements",
                                            (sample / "SUNSYNC.TLE").string(),
                                            "--start",
                                            "2026-12-21T00:00",
                                            "--stop",
                                            "2026-12-23T00:00"};
  ProgramResult csv = Zenplan(With(choices, {"--format", "csv"}));
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  const auto rows = SimpleCsvRows(csv.Out);
  ASSERT_GT(rows.size(), 50u);
  const std::vector<std::string> tail = {"note",          "rise_lit",      "closest_lit", "set_lit",
                                         "sun_elevation", "visible_start", "visible_end"};
  ASSERT_EQ(rows[0].size(), 32u);
  // Fields 13 to 19 are read by number from here on, so their header names are pinned first. A
  // column inserted before them fails here rather than in confusing value checks.
  EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 13, rows[0].begin() + 20), tail);
  // The first counts passes with a visible span. The second counts those among them whose note is
  // empty, the ones --visible can mark, because an existing note such as NRS is kept.
  std::size_t visible = 0, markable = 0;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const auto& r = rows[k];
    SCOPED_TRACE(r[2] + " " + r[3]);
    ASSERT_EQ(r.size(), 32u);
    for (std::size_t flag : {14u, 15u, 16u})
      EXPECT_TRUE(r[flag] == "0" || r[flag] == "1") << r[flag];
    const double sun = std::stod(r[17]);
    // For "-12.34" the length is 6 and the point is at 3, leaving 3 characters: the point and two
    // decimals. A text with no point fails as well, since the subtraction then does not give 3.
    EXPECT_EQ(r[17].size() - r[17].find('.'), 3u) << r[17];  // two decimals
    EXPECT_LE(std::fabs(sun), 90.0);
    // Both ends or neither; ISO texts of one form compare as their times.
    EXPECT_EQ(r[18].empty(), r[19].empty());
    if (r[18].empty()) continue;
    ++visible;
    markable += r[13].empty();
    // The visible span lies within the pass: rise, start, end and set follow in that order, and
    // neighbours may be equal.
    EXPECT_LE(r[3], r[18]);
    EXPECT_LE(r[18], r[19]);
    EXPECT_LE(r[19], r[9]);
  }
  // There must be visible passes and others too. If all or none were visible, the filtering checks
  // further down could pass without --visible-only doing anything.
  EXPECT_GT(visible, 0u);
  EXPECT_LT(visible, rows.size() - 1);

  // JSON: the same values, flags as booleans, null for no span.
  ProgramResult json = Zenplan(With(choices, {"--format", "json"}));
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  const nlohmann::json document = nlohmann::json::parse(json.Out);
  // Counting starts at 1 to step over the CSV header, and runs on through all sites because the
  // CSV holds their passes in the same order.
  std::size_t k = 1;
  for (const auto& site : document["sites"]) {
    for (const auto& pass : site["passes"]) {
      ASSERT_LT(k, rows.size());
      const auto& r = rows[k++];
      EXPECT_EQ(pass["rise_lit"], r[14] == "1");
      EXPECT_EQ(pass["closest_lit"], r[15] == "1");
      EXPECT_EQ(pass["set_lit"], r[16] == "1");
      EXPECT_TRUE(pass["set_lit"].is_boolean());
      // Exact equality holds because both formats carry the same two-decimal value, and reading
      // the same decimal text gives the same double.
      EXPECT_EQ(pass["sun_elevation"].get<double>(), std::stod(r[17]));
      if (r[18].empty()) {
        EXPECT_TRUE(pass["visible_start"].is_null() && pass["visible_end"].is_null());
      } else {
        EXPECT_EQ(pass["visible_start"], r[18]);
        EXPECT_EQ(pass["visible_end"], r[19]);
      }
    }
  }
  EXPECT_EQ(k, rows.size());

  // --visible: "VIS" where a visible pass has no note; nothing else moves.
  ProgramResult plain = Zenplan(With(choices, {"--format", "report"}));
  ProgramResult marked = Zenplan(With(choices, {"--format", "report", "--visible"}));
  ASSERT_EQ(marked.ExitCode, 0) << marked.Err;
  // VIS takes the place of three blanks in the note column, so the two outputs have the same
  // length and any position in one is the same position in the other. The comparison at each mark
  // depends on this.
  ASSERT_EQ(marked.Out.size(), plain.Out.size());
  std::size_t marks = 0;
  // Including the line end in the search finds the mark only as the last thing on a line. Each
  // step moves past the five characters just matched.
  for (std::size_t at = 0; (at = marked.Out.find("VIS\r\n", at)) != std::string::npos; at += 5) {
    EXPECT_EQ(plain.Out.compare(at, 5, "   \r\n"), 0);
    ++marks;
  }
  EXPECT_EQ(marks, markable);
  std::string unmarked = marked.Out;
  // Turning every mark back into blanks must give the plain report again, which shows that the
  // option changed nothing else. A replaced mark no longer matches, so the search can go on from
  // the same position.
  for (std::size_t at = 0; (at = unmarked.find("VIS\r\n", at)) != std::string::npos;)
    unmarked.replace(at, 3, "   ");
  EXPECT_EQ(unmarked, plain.Out);

  // --visible-only: the visible rows alone, in their order, in every format.
  ProgramResult onlyCsv = Zenplan(With(choices, {"--format", "csv", "--visible-only"}));
  ASSERT_EQ(onlyCsv.ExitCode, 0) << onlyCsv.Err;
  // The expected result is built from the unfiltered run: the header, then each row with a visible
  // start, in the original order. Comparing whole rows also shows that filtering leaves the values
  // alone.
  std::vector<std::vector<std::string>> want = {rows[0]};
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (!rows[r][18].empty()) want.push_back(rows[r]);
  EXPECT_EQ(SimpleCsvRows(onlyCsv.Out), want);
  // No --format is given, so this run also relies on the report being the default; PassLinesOf can
  // read nothing else.
  ProgramResult onlyReport = Zenplan(With(choices, {"--visible-only"}));
  EXPECT_EQ(PassLinesOf(onlyReport.Out).size(), visible);

  // A darker limit sees fewer passes, never more.
  ProgramResult darker =
      Zenplan(With(choices, {"--format", "csv", "--visible-only", "--twilight", "-18"}));
  ASSERT_EQ(darker.ExitCode, 0) << darker.Err;
  // The header is taken off, leaving the passes. The strict comparison below needs sample data in
  // which some pass is visible at the default limit but not at -18.
  const std::size_t darkerRows = SimpleCsvRows(darker.Out).size() - 1;
  EXPECT_LT(darkerRows, visible);
}

TEST(BatchRun, HelpVersionAndUsageErrors) {
  ProgramResult help = Zenplan({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Out.rfind("Usage: zenplan", 0), 0u);
  EXPECT_EQ(help.Err, "");
  ProgramResult version = Zenplan({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out.rfind("zenplan 1.0.0", 0), 0u) << version.Out;

  // Each message is compared whole, with its line end. In the case with equal start and stop, the
  // start is typed as ISO yet the message shows it in the report's style, and a window of no
  // length is an error.
  struct Case {
    std::vector<std::string> Arguments;
    const char* Line;
  } cases[] = {
      {{"--frobnicate"}, "zenplan: --frobnicate: unknown option (see zenplan --help)\n"},
      {{"--batch", "--sites", "S.OBS", "--elements", "E.TLE", "--mask", "x"},
       "zenplan: --mask: 'x' is not a whole number from 0 to 99 (see zenplan --help)\n"},
      {{"--batch", "--sites"}, "zenplan: --sites: a value is needed (see zenplan --help)\n"},
      {With(FixtureChoices(), {"--start", "2026-12-22T00:00", "--stop", "22/0000 Dec 2026"}),
       "zenplan: --stop: 22/0000 Dec 2026 is not after the start 22/0000 Dec 2026 (see zenplan "
       "--help)\n"},
      {With(FixtureChoices(), {"--start", "31/0000 Feb 2026"}),
       "zenplan: --start: '31/0000 Feb 2026' the day is not in the month (see zenplan --help)\n"},
      {With(FixtureChoices(), {"--select", "NOAA 19"}),
       "zenplan: --select: 'NOAA 19' names no element set (see zenplan --help)\n"},
  };
  for (const Case& c : cases) {
    TempWorkDir dir;
    // --output comes before the case's own arguments so that a case can end in an option lacking
    // its value. Placed after {"--batch", "--sites"}, it would no longer leave --sites as the last
    // argument.
    ProgramResult run = Zenplan(With({"--output", "out.txt"}, c.Arguments), dir.Path());
    EXPECT_EQ(run.ExitCode, 2) << c.Line;
    EXPECT_EQ(run.Err, c.Line);
    EXPECT_EQ(run.Out, "");
    // An error in the arguments leaves neither an output file nor a temporary.
    EXPECT_TRUE(DirectoryEntries(dir.Path()).empty()) << c.Line;
  }
}

TEST(BatchRun, FileErrorsNameTheFileAndEndWithTheRunTimeNumber) {
  TempWorkDir dir;
  fs::copy(Fixture / "SITES.OBS", dir.Path() / "SITES.OBS");
  fs::copy(Fixture / "SATS.TLE", dir.Path() / "SATS.TLE");
  // The content is a good element file, so the missing permission is the only reason for the
  // failure.
  dir.Write("LOCKED.TLE", ReadWholeFile(Fixture / "SATS.TLE"));
  fs::permissions(dir.Path() / "LOCKED.TLE", fs::perms::none);
  dir.Write("BAD.OBS",
            "Royal Obs Greenwich 00 51 28 40 N 000 00 05 W   47\r\n"
            "Mount Wilson Obs    00 34 1x 27 N 118 03 26 W 1742\r\n");
  // An earlier schedule is put in place so that every failing run can be shown to leave it alone,
  // not merely to create nothing.
  dir.Write("out.txt", "yesterday's schedule\r\n");
  const bool root = ::geteuid() == 0;  // root reads a file of no permissions all the same

  // Code is the expected exit code: 2 for an input that is not there, 3 for a missing output
  // folder, 5 for a directory or a refused file, 106 for a number that cannot be read. A negative
  // one skips the case, as for root, who can read the locked file.
  struct Case {
    std::vector<std::string> Arguments;
    int Code;
    std::string Line;
  } cases[] = {
      {{"--sites", "NONE.OBS", "--elements", "SATS.TLE"},
       2,
       "zenplan: cannot read NONE.OBS: No such file or directory\n"},
      {{"--sites", "SITES.OBS", "--elements", "SATS.TLE", "--elements", "gone/NONE.TLE"},
       2,
       "zenplan: cannot read gone/NONE.TLE: No such file or directory\n"},
      {{"--sites", ".", "--elements", "SATS.TLE"}, 5, "zenplan: cannot read .: Is a directory\n"},
      {{"--sites", "BAD.OBS", "--elements", "SATS.TLE"},
       106,
       "zenplan: BAD.OBS line 2: the latitude minutes cannot be read\n"},
      {{"--sites", "SITES.OBS", "--elements", "LOCKED.TLE"},
       root ? -1 : 5,
       "zenplan: cannot read LOCKED.TLE: Permission denied\n"},
      // A folder that is not there is "path not found", as the README says.
      {{"--sites", "SITES.OBS", "--elements", "SATS.TLE", "--output", "no/such/dir/out.txt"},
       3,
       "zenplan: cannot write no/such/dir/out.txt: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    if (c.Code < 0) continue;
    // The case's arguments come last, so the one with its own --output replaces out.txt. Even then
    // the old out.txt is checked, together with the full list of names in the directory.
    ProgramResult run = Zenplan(
        With({"--batch", "--start", "2026-12-21T00:00", "--output", "out.txt"}, c.Arguments),
        dir.Path());
    EXPECT_EQ(run.ExitCode, c.Code) << c.Line;
    EXPECT_EQ(run.Err, c.Line);
    // The old output stands untouched and no temporary is left beside it.
    EXPECT_EQ(dir.Read("out.txt"), "yesterday's schedule\r\n") << c.Line;
    EXPECT_EQ(
        DirectoryEntries(dir.Path()),
        (std::vector<std::string>{"BAD.OBS", "LOCKED.TLE", "SATS.TLE", "SITES.OBS", "out.txt"}));
  }
}

TEST(BatchRun, AChecksumFailureIsWarnedAndTheSetStillUsed) {
  TempWorkDir dir;
  std::string elements = ReadWholeFile(Fixture / "SATS.TLE");
  // The last digit of ISS's first element line (line 2 of the file).
  std::size_t end = elements.find("\r\n", elements.find("1 25544"));
  // The character before the line end is the checksum digit. A 0 becomes 1 and any other digit
  // becomes 0, so it differs from the right one whatever the fixture holds.
  elements[end - 1] = elements[end - 1] == '0' ? '1' : '0';
  dir.Write("SATS.TLE", elements);
  ProgramResult run = Zenplan(With(FixtureChoices(), {"--elements", "SATS.TLE"}), dir.Path());
  // Both files are read: the fixture's sets and the changed copy's.
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(
      run.Err,
      "zenplan: warning: SATS.TLE line 1: ISS (ZARYA) (25544) fails its checksum; used as read\n");
  EXPECT_NE(run.Out.find("ISS (ZARYA)"), std::string::npos);
}

// Several thousand entries: every one is loaded, whatever the files hold.
TEST(BatchRun, EveryFormatIsTheSameFileOnAnyNumberOfWorkers) {
  // The schedule is written while the workers search; the file is renamed
  // into place only when complete, and the page's scratch files leave
  // nothing behind.
  TempWorkDir dir;
  // The run with one worker gives the reference for each format, and those with 2, 8 and 15 must
  // repeat it byte for byte. All write to the same name, so every later run also replaces an
  // existing file.
  for (const char* format : {"report", "text", "csv", "json", "html"}) {
    std::string first;
    for (const char* jobs : {"1", "2", "8", "15"}) {
      ProgramResult run = Zenplan(With(FixtureChoices(), {"--visible", "--format", format, "--jobs",
                                                          jobs, "--output", "OUT"}),
                                  dir.Path());
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"OUT"});
      const std::string bytes = ReadWholeFile(dir.Path() / "OUT");
      if (first.empty()) {
        // The size limit keeps the comparison meaningful: four equal but nearly empty files would
        // otherwise pass.
        first = bytes;
        EXPECT_GT(first.size(), 2000u) << format;
      }
      EXPECT_EQ(bytes, first) << format << " on " << jobs << " workers";
    }
  }
}

TEST(BatchRun, AWholeCatalogueOfThousandsOfEntries) {
  TempWorkDir dir;
  const std::string base = ReadWholeFile(Fixture / "SATS.TLE");
  std::string big;
  for (int k = 0; k < 1000; ++k) big += base;  // 4000 entries
  // ISS's two element lines under another name: entry 4001.
  std::size_t line1 = base.find("1 25544");
  // The inner search finds the end of the first element line, and adding 2 steps over its CR LF.
  // The outer one finds the end of the second line, and its own 2 keeps that line end in the
  // copied text.
  std::size_t line2End = base.find("\r\n", base.find("\r\n", line1) + 2) + 2;
  big += "LAST ONE\r\n" + base.substr(line1, line2End - line1);
  dir.Write("BIG.TLE", big);
  fs::copy(Fixture / "SITES.OBS", dir.Path() / "SITES.OBS");
  // Half a day is searched here instead of the two days of FixtureChoices, as the second run
  // covers all 4001 entries at three sites.
  const std::vector<std::string> window = {"--start", "2026-12-21T00:00", "--stop",
                                           "2026-12-21T12:00"};

  // An entry far past any fixed table is there to be chosen.
  ProgramResult one = Zenplan(With({"--batch", "--sites", "SITES.OBS", "--elements", "BIG.TLE",
                                    "--select", "last one", "--format", "csv"},
                                   window),
                              dir.Path());
  ASSERT_EQ(one.ExitCode, 0) << one.Err;
  // The name was asked for in lower case, and the row shows it as the file has it. The commas on
  // both sides make it a whole field.
  EXPECT_NE(one.Out.find(",LAST ONE,"), std::string::npos) << one.Out;

  ProgramResult all =
      Zenplan(With({"--batch", "--sites", "SITES.OBS", "--elements", "BIG.TLE", "--format", "json"},
                   window),
              dir.Path());
  ASSERT_EQ(all.ExitCode, 0) << all.Err;
  nlohmann::json document = nlohmann::json::parse(all.Out);
  // The thousand copies of each fixture set all count as entries of their own: 4 times 1000, plus
  // the one added at the end. Merging equal sets would fail here.
  EXPECT_EQ(document["element_sets"].size(), 4001u);
  std::size_t passes = 0;
  for (const auto& site : document["sites"]) passes += site["passes"].size();
  // The sum runs over all sites. The limit shows that the copies are really searched and not just
  // listed among the element sets.
  EXPECT_GT(passes, 4000u);
}

}  // namespace

#endif
