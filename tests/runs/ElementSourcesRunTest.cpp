// zenplan --batch on element sets as the element services give them: OMM
// CSV, XML and JSON against the same sets as two-line files, names and
// catalogue numbers two-line columns cannot hold, broken objects, and
// element sets fetched from a server on the loopback interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/LoopbackServer.h"
#include "tests/ProgramRun.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;
const fs::path Sample = fs::path(ZEN_SOURCE_DIR) / "sample";
const fs::path OmmSample = fs::path(ZEN_FIXTURES_DIR) / "omm-sample";
// Looked for in the program's error output, so that the SGP4 tests can tell a build without that
// model from a real failure. It has to match the program's wording exactly, or those tests fail
// instead of being skipped.
const char* const NoSgp4 = "the SGP4 model is not part of this build";

// The argument list is taken by value, so putting --batch in front leaves the caller's list alone.
// Relative file names in the arguments count from the given directory, which is how the fixtures
// below run inside their own temporary directories.
ProgramResult Zenplan(std::vector<std::string> arguments, const fs::path& directory = ".") {
  arguments.insert(arguments.begin(), "--batch");
  return RunProgram(ZENPLAN_BINARY, arguments, directory.string());
}

// The additions go last. A caller may therefore repeat an option that is already in the list, and
// the later value is the one meant to hold.
std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The sample's sites over a day just after the sample sets' epochs.
std::vector<std::string> SampleRun(const std::vector<std::string>& elements,
                                   const std::string& model) {
  std::vector<std::string> arguments = {"--sites",  (Sample / "SITES.OBS").string(),
                                        "--start",  "2026-12-21T00:00",
                                        "--stop",   "2026-12-22T00:00",
                                        "--format", "csv"};
  // The option is repeated once per file, so three two-line files and one OMM file reach the
  // program in the same way.
  for (const std::string& file : elements) arguments.insert(arguments.end(), {"--elements", file});
  // An empty model leaves the option out altogether, which lets a test see what the program
  // chooses by itself.
  if (!model.empty()) arguments.insert(arguments.end(), {"--model", model});
  return arguments;
}

std::vector<std::string> TwoLineSample() {
  return {(Sample / "HIGH.TLE").string(), (Sample / "LOW.TLE").string(),
          (Sample / "SUNSYNC.TLE").string()};
}

// CSV rows as fields; names in these runs hold no comma or quote.
std::vector<std::vector<std::string>> CsvRows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(csv);
  std::string line;
  while (std::getline(in, line)) {
    // getline takes off only the line feed, so the carriage return of a CRLF ending would
    // otherwise stay on the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, ',')) fields.push_back(field);
    // Splitting by getline yields nothing after a final comma: "a,b," gives "a" and "b" only. The
    // empty last field is added here, so that the row has its three fields.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

// Lists one level by name, subdirectories included, so a cache directory would show up as an
// entry. A directory that does not exist gives an empty list.
std::vector<std::string> DirectoryEntries(const fs::path& directory) {
  std::vector<std::string> names;
  if (!fs::exists(directory)) return names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  // The iterator's order is unspecified; sorting lets the result be compared with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// With the two-line model the OMM values go through the columns formed from
// them, which print the same digits as the sample files: the same file.
TEST(OmmRun, SampleSetsAsOmmGiveTheTwoLineSchedulesWithSgp) {
  ProgramResult twoLine = Zenplan(SampleRun(TwoLineSample(), "sgp"));
  ASSERT_EQ(twoLine.ExitCode, 0) << twoLine.Err;
  // Two empty schedules would also be equal, so the reference must first prove to be a long one.
  // The count includes the header row.
  ASSERT_GT(CsvRows(twoLine.Out).size(), 100u);
  for (const char* format : {"SAMPLE.csv", "SAMPLE.xml", "SAMPLE.json"}) {
    ProgramResult omm = Zenplan(SampleRun({(OmmSample / format).string()}, "sgp"));
    ASSERT_EQ(omm.ExitCode, 0) << format << ": " << omm.Err;
    EXPECT_EQ(omm.Err, "") << format;
    // The whole output is compared as text, header and line endings included, with no tolerance
    // for any number.
    EXPECT_EQ(omm.Out, twoLine.Out) << format;
  }
}

// With SGP4 the OMM numbers are taken as they are: every pass at the same
// millisecond as from the two-line files, the angles within their last digit.
TEST(OmmRun, SampleSetsAsOmmGiveTheTwoLinePassesWithSgp4) {
  ProgramResult twoLine = Zenplan(SampleRun(TwoLineSample(), "sgp4"));
  // This has to come before the check of the exit code, because a build without the model does not
  // exit with 0.
  if (twoLine.Err.find(NoSgp4) != std::string::npos) GTEST_SKIP() << NoSgp4;
  ASSERT_EQ(twoLine.ExitCode, 0) << twoLine.Err;
  const auto expected = CsvRows(twoLine.Out);
  ASSERT_GT(expected.size(), 100u);
  for (const char* format : {"SAMPLE.csv", "SAMPLE.xml", "SAMPLE.json"}) {
    ProgramResult omm = Zenplan(SampleRun({(OmmSample / format).string()}, ""));  // sgp4 by default
    ASSERT_EQ(omm.ExitCode, 0) << format << ": " << omm.Err;
    const auto rows = CsvRows(omm.Out);
    // An assertion rather than an expectation: the loops below index both tables with the same r
    // and f, and a shorter table would be read past its end.
    ASSERT_EQ(rows.size(), expected.size()) << format;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      ASSERT_EQ(rows[r].size(), expected[r].size()) << format << " row " << r;
      for (std::size_t f = 0; f < rows[r].size(); ++f) {
        // Row 0 is the header, whose texts std::stod would throw on, so it is compared as text
        // like the remaining fields.
        bool angle = r > 0 && (f == 4 || f == 5 || f == 7 || f == 8 || f == 10 || f == 11);
        // The tolerance is one unit of the second decimal with a little to spare. Values such as
        // 12.34 and 12.35 pass even when their binary difference comes out a hair above 0.01.
        if (angle)
          EXPECT_NEAR(std::stod(rows[r][f]), std::stod(expected[r][f]), 0.0100001)
              << format << " row " << r;
        else
          EXPECT_EQ(rows[r][f], expected[r][f]) << format << " row " << r << " field " << f;
      }
    }
  }
}

TEST(OmmRun, TheModelIsSgp4UnlessGiven) {
  struct Case {
    std::vector<std::string> Elements;
    std::string Model;     // --model, or empty
    const char* Expected;  // the model the run uses
  } cases[] = {
      {TwoLineSample(), "", "sgp4"},
      {TwoLineSample(), "sgp", "sgp"},
      {{(OmmSample / "SAMPLE.json").string()}, "", "sgp4"},
      {{(Sample / "LOW.TLE").string(), (OmmSample / "SAMPLE.xml").string()}, "", "sgp4"},
      {{(OmmSample / "SAMPLE.csv").string()}, "sgp", "sgp"},
      {TwoLineSample(), "sgp4", "sgp4"},
  };
  for (const Case& c : cases) {
    // SampleRun has already asked for CSV. The JSON format added behind it must win, or the parse
    // below would throw.
    ProgramResult run = Zenplan(With(SampleRun(c.Elements, c.Model), {"--format", "json"}));
    // The refusal itself shows that SGP4 was selected, so the case still counts in a build without
    // it. For cases that expect sgp the same message falls through and fails the exit code check.
    if (std::string(c.Expected) == "sgp4" && run.Err.find(NoSgp4) != std::string::npos) {
      EXPECT_EQ(run.ExitCode, 70);  // the model was chosen, and this build lacks it
      EXPECT_EQ(run.Out, "");
      continue;
    }
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(nlohmann::json::parse(run.Out)["conditions"]["model"], c.Expected)
        << c.Elements.front();
  }
}

// ISS's elements under other names and numbers, with one object that
// cannot be read among them.
const char* const OmmHeader =
    "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_"
    "PERICENTER,"
    "MEAN_ANOMALY,NORAD_CAT_ID,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT\r\n";
// The values are joined in the order of OmmHeader, which is not the order of the parameters: the
// number comes last but three, after the mean anomaly. The name goes in as it stands, so a name
// with a comma or quotes must arrive already quoted for CSV.
std::string OmmRow(const std::string& name, const std::string& number,
                   const std::string& meanMotion, const std::string& meanAnomaly) {
  return name + ",1998-067A,2026-12-20T12:25:40.104192," + meanMotion +
         ",0.0004015,51.6390,150.2113,60.1520," + meanAnomaly + "," + number +
         ",0.30270E-3,0.00016717,0\r\n";
}

// The same objects in JSON with every number as a string, as some services write them.
std::string JsonObject(const std::string& name, const std::string& number,
                       const std::string& meanMotion, const std::string& meanAnomaly) {
  // The name is given plain here, unlike in OmmRow, since dump escapes the quotes.
  nlohmann::json o = {{"OBJECT_NAME", name},
                      {"OBJECT_ID", "1998-067A"},
                      {"EPOCH", "2026-12-20T12:25:40.104192"},
                      {"MEAN_MOTION", meanMotion},
                      {"ECCENTRICITY", "0.0004015"},
                      {"INCLINATION", "51.6390"},
                      {"RA_OF_ASC_NODE", "150.2113"},
                      {"ARG_OF_PERICENTER", "60.1520"},
                      {"MEAN_ANOMALY", meanAnomaly},
                      {"NORAD_CAT_ID", number},
                      {"BSTAR", "0.30270E-3"},
                      {"MEAN_MOTION_DOT", "0.00016717"},
                      {"MEAN_MOTION_DDOT", "0"}};
  return o.dump();
}

class OmmObjectsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(Sample / "SITES.OBS", dir_.Path() / "SITES.OBS");
    dir_.Write("MIXED.csv",
               std::string(OmmHeader) +
                   OmmRow("\"ISS \"\"ZARYA\"\", LAB\"", "25544", "15.50377579", "300.0117") +
                   OmmRow("SIX DIGITS", "123456", "15.50377579", "200.0117") +
                   OmmRow("BROKEN", "7", "", "100.0") +
                   OmmRow("NINE DIGITS", "987654321", "15.50377579", "100.0117"));
    // The same four objects in the same order, but BROKEN fails differently: its mean motion is a
    // word here and an empty field in the CSV file.
    dir_.Write("STRINGS.json",
               "[" + JsonObject("ISS \"ZARYA\", LAB", "25544", "15.50377579", "300.0117") + "," +
                   JsonObject("SIX DIGITS", "123456", "15.50377579", "200.0117") + "," +
                   JsonObject("BROKEN", "7", "fast", "100.0") + "," +
                   JsonObject("NINE DIGITS", "987654321", "15.50377579", "100.0117") + "]");
  }
  // The model is fixed to sgp so that these tests also run in a build without SGP4. File names are
  // relative to the temporary directory, which is why the warnings show them without a path.
  ProgramResult Run(const std::string& file, const std::vector<std::string>& more) {
    return Zenplan(With({"--sites", "SITES.OBS", "--elements", file, "--start", "2026-12-21T00:00",
                         "--stop", "2026-12-22T00:00", "--model", "sgp"},
                        more),
                   dir_.Path());
  }
  // The test framework builds a new fixture for each test, so each one starts with its own
  // directory and freshly written files.
  TempWorkDir dir_;
};

TEST_F(OmmObjectsRun, ABrokenObjectIsNamedAndTheOthersScheduled) {
  ProgramResult csv = Run("MIXED.csv", {"--format", "json"});
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  EXPECT_EQ(csv.Err, "zenplan: warning: MIXED.csv: line 4: BROKEN (7): no MEAN_MOTION; left out\n");
  nlohmann::json document = nlohmann::json::parse(csv.Out);
  // Three of the four objects remain, in file order; the broken one leaves no gap in the list.
  ASSERT_EQ(document["element_sets"].size(), 3u);
  EXPECT_EQ(document["element_sets"][0]["name"], "ISS \"ZARYA\", LAB");
  EXPECT_EQ(document["element_sets"][0]["catalogue"], "25544");
  EXPECT_EQ(document["element_sets"][1]["catalogue"], "123456");
  EXPECT_EQ(document["element_sets"][2]["catalogue"], "987654321");
  // A set, because an object may pass many times and over several sites. Each of the three needs
  // at least one pass somewhere, and no other number may appear.
  std::set<std::string> scheduled;
  for (const auto& site : document["sites"])
    for (const auto& pass : site["passes"]) scheduled.insert(pass["catalogue"].get<std::string>());
  EXPECT_EQ(scheduled, (std::set<std::string>{"25544", "123456", "987654321"}));

  // Numbers as strings: the same objects read, the same passes.
  ProgramResult json = Run("STRINGS.json", {"--format", "json"});
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  EXPECT_EQ(json.Err,
            "zenplan: warning: STRINGS.json: BROKEN (7): MEAN_MOTION is not a number: \"fast\"; "
            "left out\n");
  // Only the sites with their passes are compared, not the whole document.
  EXPECT_EQ(nlohmann::json::parse(json.Out)["sites"], document["sites"]);
}

TEST_F(OmmObjectsRun, WideCatalogueNumbersInSelectAndEveryFormat) {
  // In the Alpha-5 form a letter stands for the leading two digits, with A as 10, so C3456 is 12
  // followed by 3456, or 123456. The rows must show the plain number whichever form was selected.
  struct Case {
    std::string Select;
    std::string Catalogue, Name;  // of every row
  } cases[] = {
      {"123456", "123456", "SIX DIGITS"},
      {"987654321", "987654321", "NINE DIGITS"},
      {"C3456", "123456", "SIX DIGITS"},  // the Alpha-5 form of the same number
      {"25544", "25544", "\"ISS \"\"ZARYA\"\", LAB\""},
  };
  for (const Case& c : cases) {
    for (const char* file : {"MIXED.csv", "STRINGS.json"}) {
      ProgramResult run = Run(file, {"--select", c.Select, "--format", "csv"});
      ASSERT_EQ(run.ExitCode, 0) << c.Select << ": " << run.Err;
      // The rows are searched as raw text because CsvRows would split the quoted ISS name at its
      // comma.
      std::istringstream in(run.Out);
      std::string line;
      // The header is read and dropped, so that only passes are counted and checked.
      std::getline(in, line);
      int rows = 0;
      while (std::getline(in, line)) {
        ++rows;
        // The commas on both sides make the match cover whole fields, so a longer number that
        // contains this one does not pass.
        std::string expected = "," + c.Catalogue + "," + c.Name + ",";
        EXPECT_NE(line.find(expected), std::string::npos) << c.Select << ": " << line;
      }
      // Without this a selection that gave no passes would succeed, as the loop above would check
      // nothing.
      EXPECT_GT(rows, 0) << c.Select << " " << file;
    }
  }
  // "--select 12345" is not the six-digit number cut short.
  ProgramResult none = Run("MIXED.csv", {"--select", "12345"});
  EXPECT_EQ(none.ExitCode, 2);
  EXPECT_NE(none.Err.find("zenplan: --select: '12345' names no element set"), std::string::npos)
      << none.Err;

  // The report and text keep their name columns, and list every set.
  for (const char* format : {"report", "text"}) {
    ProgramResult run = Run("MIXED.csv", {"--list-element-sets", "--format", format});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The trailing blanks show the column width: NINE DIGITS fills all 11 columns and is followed
    // by a gap of two, while the 10 letters of SIX DIGITS leave three blanks.
    EXPECT_NE(run.Out.find("  NINE DIGITS  "), std::string::npos) << format;
    EXPECT_NE(run.Out.find("  SIX DIGITS   "), std::string::npos) << format;
    EXPECT_NE(run.Out.find("  ISS \"ZARYA\"  "), std::string::npos)
        << format;  // 11 columns of the name
    // The epoch is the OMM time in two-line form: 20 December is day 354 of 2026, and
    // 12:25:40.104192 is 0.51782528 of a day. The number 123456 fits the five columns as C3456.
    EXPECT_NE(run.Out.find("1 C3456U 98067A   26354.51782528"), std::string::npos) << format;
    // The lines have no columns for nine digits; the name line says the number.
    EXPECT_NE(run.Out.find("1 *****U 98067A   26354.51782528"), std::string::npos) << format;
    EXPECT_NE(run.Out.find(" NINE DIGITS  catalogue 987654321       "), std::string::npos)
        << format;
  }
}

// ---- Fetching ----

class FetchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loopback requests never go through a proxy of the environment.
    setenv("no_proxy", "*", 1);
    fs::copy(Sample / "SITES.OBS", dir_.Path() / "SITES.OBS");
    // A known old content lets a test tell an output file left alone from one written anew.
    dir_.Write("out.csv", "yesterday's schedule\r\n");
  }
  // The environment belongs to the whole test process and is passed on to the programs it starts.
  // Clearing the limits here keeps them from reaching later tests if a test ends early.
  void TearDown() override {
    unsetenv("ZEN_FETCH_TIMEOUT");
    unsetenv("ZEN_FETCH_CONNECT_TIMEOUT");
  }
  // The cache directory lies inside the fixture's directory, so it carries over from one Fetch to
  // the next within a test and is absent when a test begins. The schedule goes to out.csv, where
  // Output reads it back.
  ProgramResult Fetch(const std::string& url, const std::vector<std::string>& more = {}) {
    return Zenplan(With({"--sites", "SITES.OBS", "--elements", url, "--start", "2026-12-22T00:00",
                         "--stop", "2026-12-23T00:00", "--model", "sgp", "--format", "csv",
                         "--cache", "cache", "--output", "out.csv"},
                        more),
                   dir_.Path());
  }
  std::string Output() { return dir_.Read("out.csv"); }
  TempWorkDir dir_;
};

TEST_F(FetchRun, ElementSetsFetchedCachedAndAskedAgainOnlyWhenRefreshed) {
  LoopbackServer server;
  ASSERT_GT(server.Port(), 0);
  const std::string url = server.Url("/elements");
  ProgramResult first = Fetch(url);
  ASSERT_EQ(first.ExitCode, 0) << first.Err;
  EXPECT_EQ(first.Err, "");
  // Kept as the reference: each later run rewrites or keeps the file, and it must hold these same
  // bytes however the element sets were obtained.
  const std::string schedule = Output();
  EXPECT_NE(schedule.find(",25544,ISS (ZARYA),"), std::string::npos) << schedule;
  EXPECT_EQ(server.Requests("/elements"), 1);

  // Within the interval: the cached copy, and no request reaches the server.
  ProgramResult second = Fetch(url);
  ASSERT_EQ(second.ExitCode, 0) << second.Err;
  EXPECT_EQ(Output(), schedule);
  // The count still stands at 1 from the first run, which is what proves that the cache was used;
  // the equal schedule alone would not.
  EXPECT_EQ(server.Requests("/elements"), 1);

  // --refresh asks with the ETag; the 304 answer means the cached copy.
  ProgramResult refreshed = Fetch(url, {"--refresh"});
  ASSERT_EQ(refreshed.ExitCode, 0) << refreshed.Err;
  EXPECT_EQ(refreshed.Err, "");
  EXPECT_EQ(Output(), schedule);
  // The request did go out this time, so the unchanged schedule comes from the server's answer and
  // not from skipping the question.
  EXPECT_EQ(server.Requests("/elements"), 2);

  // The service gone: the cached copy, with its age.
  server.Stop();
  ProgramResult offline = Fetch(url, {"--refresh"});
  ASSERT_EQ(offline.ExitCode, 0) << offline.Err;
  // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
  // rest of the line open.
  EXPECT_EQ(offline.Err.rfind("zenplan: warning: " + url + ": connection refused", 0), 0u)
      << offline.Err;
  // The copy was fetched earlier in this same test, so its age counts as 0 minutes as long as the
  // test runs quickly.
  EXPECT_NE(offline.Err.find("; using the copy cached 0 minutes ago\n"), std::string::npos)
      << offline.Err;
  EXPECT_EQ(Output(), schedule);
}

TEST_F(FetchRun, OmmFetchedIsReadLikeAnOmmFile) {
  LoopbackServer server;
  ASSERT_GT(server.Port(), 0);
  ProgramResult run = Fetch(server.Url("/omm"));
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(Output().find(",25544,ISS (ZARYA),"), std::string::npos);
}

TEST_F(FetchRun, AFailedFetchIsOneLineWithCode69AndNothingWritten) {
  LoopbackServer server;
  ASSERT_GT(server.Port(), 0);
  // Nothing should listen on this port, so the connection is turned down at once and no time limit
  // is needed.
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/elements";
  struct Case {
    std::string Url;
    std::string Reason;  // how the line's reason begins
    bool ShortTimeout = false;
  } cases[] = {
      {server.Url("/html"), "neither element sets nor OMM"},
      {server.Url("/missing"), "HTTP status 404"},
      {server.Url("/empty"), "empty body"},
      {server.Url("/short"), "body cut short"},
      {refused, "connection refused"},
      {server.Url("/silent"), "timed out", true},
  };
  for (const Case& c : cases) {
    // Only the server that never answers needs the limits cut to one second; they keep the test
    // from waiting out the usual ones. They must be set before the program starts, since it gets
    // its environment then.
    if (c.ShortTimeout) {
      setenv("ZEN_FETCH_TIMEOUT", "1", 1);
      setenv("ZEN_FETCH_CONNECT_TIMEOUT", "1", 1);
    }
    ProgramResult run = Fetch(c.Url);
    // Cleared before the checks, so that the next case runs with the usual limits again.
    unsetenv("ZEN_FETCH_TIMEOUT");
    unsetenv("ZEN_FETCH_CONNECT_TIMEOUT");
    EXPECT_EQ(run.ExitCode, 69) << c.Url << ": " << run.Err;
    EXPECT_EQ(run.Err.rfind("zenplan: cannot fetch " + c.Url + ": " + c.Reason, 0), 0u) << run.Err;
    // Exactly one line feed means that the message is the only line, with no second warning or
    // trace after it.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_EQ(run.Out, "");
    // The old schedule stands, nothing beside it, and no failed body cached.
    EXPECT_EQ(Output(), "yesterday's schedule\r\n") << c.Url;
    // The cases share one directory, so anything a failed run leaves behind, even an empty cache
    // directory or a half-written output under another name, fails this check for that case and
    // the ones after it.
    EXPECT_EQ(DirectoryEntries(dir_.Path()), (std::vector<std::string>{"SITES.OBS", "out.csv"}))
        << c.Url;
  }
}

}  // namespace
