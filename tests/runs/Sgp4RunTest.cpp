// Whole runs with SGP4/SDP4 chosen: the full-screen program with "SGP4" on
// the ninth configuration line writes the batch run's report, and a set the
// model fails on is named once on standard error while the others go on.
#include <gtest/gtest.h>

#if __has_include("tests/PtyRunner.h")

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ProgramRun.h"
#include "tests/PtyRunner.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

ProgramResult Zenplan(const std::vector<std::string>& arguments, const fs::path& directory) {
  return RunProgram(ZENPLAN_BINARY, arguments, directory.string());
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

TEST(Sgp4Run, NinthLineSgp4WritesTheBatchSgp4Report) {
  TempWorkDir dir;
  fs::copy(fs::path(ZEN_SOURCE_DIR) / "sample", dir.Path(), fs::copy_options::recursive);
  // The sample's first seven lines, a blank eighth line (no visibility
  // marking), then the model.
  std::string config = dir.Read("ZENPLAN.CFG");
  std::size_t end = 0;
  for (int line = 0; line < 7; ++line) end = config.find("\r\n", end) + 2;
  dir.Write("ZENPLAN.CFG", config.substr(0, end) + "\r\nSGP4       Orbit model\r\n");
  const std::vector<PtyStep> steps = {
      {"<Press any key to continue>", " "},
      {"<Cursor keys to position, CR to select>", "\r"},
      {"SITES.OBS selected", ""},
      {"Update satellite databases? ", "N"},
      {"SUNSYNC.TLE", "\r"},
      {"LOW.TLE selected", ""},
      {"[ESC]=Exit>", " \r"},  // the first two entries: HST and ISS
      {"generation:   2", "\x1b", 300},
      {"Specify time interval of interest", "220000dec2026\r"},
      {"Finish:", "230600dec2026\r"},
      {"Specify observing conditions", "\r\r\r"},
      {"<Calculations complete>", ""},
  };
  PtyResult screens = RunInPty(ZENPLAN_BINARY, dir.Path().string(), steps, 60);
  ASSERT_FALSE(screens.TimedOut) << screens.ScreenText();
  const std::string interactive = dir.Read("SCHEDULE.OUT");
  ASSERT_FALSE(interactive.empty());

  const std::vector<std::string> choices = {
      "--batch",          "--sites",  "SITES.OBS",        "--elements",
      "LOW.TLE",          "--select", "HST,ISS (ZARYA)",  "--start",
      "2026-12-22T00:00", "--stop",   "2026-12-23T06:00", "--list-element-sets",
      "--format",         "report",   "--output"};
  std::vector<std::string> sgp4 = choices;
  sgp4.insert(sgp4.end(), {"SGP4.OUT", "--model", "sgp4"});
  ProgramResult batch = Zenplan(sgp4, dir.Path());
  ASSERT_EQ(batch.ExitCode, 0) << batch.Err;
  EXPECT_EQ(dir.Read("SGP4.OUT"), interactive);

  // The model did change the figures: SGP's report is another.
  std::vector<std::string> sgp = choices;
  sgp.insert(sgp.end(), {"SGP.OUT", "--model", "sgp"});
  ASSERT_EQ(Zenplan(sgp, dir.Path()).ExitCode, 0);
  EXPECT_NE(dir.Read("SGP.OUT"), interactive);
}

// From the verification set of Vallado, Crawford, Hujsak and Kelso,
// "Revisiting Spacetrack Report #3" (AIAA 2006-6753): 28872 decays within
// the hour after its epoch, 33335 keeps station; ISS beside them.
const std::string FailingSets =
    "DECAYING\r\n"
    "1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534\r\n"
    "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708\r\n"
    "NEAR GEO\r\n"
    "1 33335U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190\r\n"
    "2 33335   0.0019 286.9433 0000004  13.7918  55.6504  1.00270176  4891\r\n"
    "ISS (ZARYA)\r\n"
    "1 25544U 98067A   05333.00000000  .00016717  00000-0  30270-3 0  9995\r\n"
    "2 25544  51.6390 150.2113 0004015  60.1520 300.0117 15.50377579585237\r\n";

TEST(Sgp4Run, AModelFailureIsWarnedOnceAndTheOthersGoOn) {
  TempWorkDir dir;
  fs::copy_file(fs::path(ZEN_SOURCE_DIR) / "sample" / "SITES.OBS", dir.Path() / "SITES.OBS");
  dir.Write("FAIL.TLE", FailingSets);
  for (const char* format : {"report", "text", "csv", "json"}) {
    SCOPED_TRACE(format);
    std::string first;
    for (const char* jobs : {"1", "8"}) {
      ProgramResult run =
          Zenplan({"--batch", "--sites", "SITES.OBS", "--elements", "FAIL.TLE", "--start",
                   "2005-11-29T00:29", "--model", "sgp4", "--format", format, "--jobs", jobs},
                  dir.Path());
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      const std::vector<std::string> warnings = LinesWith(run.Err, "its search ended there");
      ASSERT_EQ(warnings.size(), 1u) << run.Err;
      const std::string& line = warnings[0];
      const std::string head = "zenplan: warning: DECAYING (28872): decayed orbit at 2005-11-2";
      EXPECT_EQ(line.substr(0, head.size()), head) << line;
      // An ISO 8601 UTC time with milliseconds.
      const std::size_t at = line.find(" at ") + 4;
      EXPECT_EQ(line.substr(at + 10, 1), "T") << line;
      EXPECT_EQ(line.substr(at + 23, 1), "Z") << line;
      EXPECT_EQ(LinesWith(run.Out, "nan").size(), 0u) << run.Out;
      EXPECT_EQ(LinesWith(run.Out, "NaN").size(), 0u) << run.Out;
      EXPECT_NE(run.Out.find("ISS"), std::string::npos);
      if (std::string(format) == "json") {
        EXPECT_NE(run.Out.find("\"model\": \"sgp4\""), std::string::npos);
      }
      if (first.empty())
        first = run.Out + run.Err;
      else
        EXPECT_EQ(run.Out + run.Err, first) << "the same on 1 and 8 threads";
    }
  }
}

// Deep-space, geostationary and slow sets of today's kinds (epoch 20 Dec
// 2026 12h), the same as scripts/compare-skyfield.py makes.
const std::string DeepSets =
    "MOLNIYA\r\n"
    "1 90003U 26900A   26354.50000000  .00000000  00000-0  00000-0 0  9994\r\n"
    "2 90003  63.4000  45.0000 7200000 270.0000  10.0000  2.00600000  1004\r\n"
    "TUNDRA\r\n"
    "1 90005U 26900A   26354.50000000  .00000000  00000-0  00000-0 0  9996\r\n"
    "2 90005  63.4000  30.0000 2700000 270.0000 200.0000  1.00270000  1003\r\n"
    "GEO WEST\r\n"
    "1 90006U 26900A   26354.50000000  .00000000  00000-0  00000-0 0  9997\r\n"
    "2 90006   0.0500   0.0000 0002000   0.0000 100.0000  1.00273000  1009\r\n"
    "GEO EAST\r\n"
    "1 90007U 26900A   26354.50000000  .00000000  00000-0  00000-0 0  9998\r\n"
    "2 90007   0.0500   0.0000 0002000   0.0000 250.0000  1.00273000  1006\r\n"
    "DRIFTING\r\n"
    "1 90008U 26900A   26354.50000000  .00000000  00000-0  00000-0 0  9999\r\n"
    "2 90008   4.0000   0.0000 0020000   0.0000  30.0000  0.92000000  1000\r\n"
    "SLOW\r\n"
    "1 90009U 26900A   26354.50000000  .00000000  00000-0  00000-0 0  9990\r\n"
    "2 90009  30.0000  45.0000 1200000  90.0000   0.0000  0.17000000  1003\r\n";

// Without --model the batch run takes SGP4 and its complete search: an
// object above the horizon through the window is one line per site with UP
// (the last column of the report and text, note in CSV and JSON), its rise
// and set the window's; the same bytes on 1, 2 and 8 workers.
TEST(Sgp4Run, DefaultModelListsObjectsUpThroughTheWindowWithUp) {
  TempWorkDir dir;
  fs::copy_file(fs::path(ZEN_SOURCE_DIR) / "sample" / "SITES.OBS", dir.Path() / "SITES.OBS");
  dir.Write("DEEP.TLE", DeepSets);
  const std::vector<std::string> choices = {"--batch",          "--sites",  "SITES.OBS",
                                            "--elements",       "DEEP.TLE", "--start",
                                            "2026-12-22T00:00", "--stop",   "2026-12-23T00:00"};
  for (const char* format : {"report", "csv", "json"}) {
    SCOPED_TRACE(format);
    std::string first;
    for (const char* jobs : {"1", "2", "8"}) {
      std::vector<std::string> arguments = choices;
      arguments.insert(arguments.end(), {"--format", format, "--jobs", jobs});
      ProgramResult run = Zenplan(arguments, dir.Path());
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      if (first.empty())
        first = run.Out;
      else
        EXPECT_EQ(run.Out, first) << jobs << " workers";
    }
    if (std::string(format) == "csv") {
      std::size_t up = 0;
      for (const std::string& row : LinesWith(first, ",UP,")) {
        // An end beyond a day is the window's: both for the geostationary
        // sets, at least one for the others.
        const bool fromStart = row.find(",2026-12-22T00:00:00.000Z,") != std::string::npos;
        const bool toStop = row.find(",2026-12-23T00:00:00.000Z,") != std::string::npos;
        EXPECT_TRUE(fromStart || toStop) << row;
        if (row.find(",GEO ") != std::string::npos) {
          ++up;
          EXPECT_TRUE(fromStart && toStop) << row;
        }
      }
      EXPECT_GT(up, 0u) << first;
    }
    if (std::string(format) == "report") {
      // The geostationary sets above a site all day: a line ending in UP.
      EXPECT_FALSE(LinesWith(first, "000000").empty());
      std::size_t up = 0;
      for (const std::string& line : LinesWith(first, "GEO "))
        if (line.find(" UP \r") != std::string::npos) ++up;
      EXPECT_GT(up, 0u) << first;
    }
    if (std::string(format) == "json") {
      EXPECT_NE(first.find("\"model\": \"sgp4\""), std::string::npos);
      EXPECT_NE(first.find("\"note\": \"UP\""), std::string::npos);
    }
  }
}

}  // namespace

#endif
