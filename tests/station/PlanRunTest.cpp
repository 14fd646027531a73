// zenplan --batch --plan through the real binary on the sample data: every
// format lists the same planned passes, none overlapping, each turn fitting
// its gap, and JSON's plan_value is their weight x duration summed.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/CommandRunner.h"

namespace {

const std::string Sample = std::string(ZEN_SOURCE_DIR) + "/sample/";

CommandResult Plan(std::vector<std::string> more) {
  std::vector<std::string> arguments = {ZENPLAN_BINARY,    "--batch",
                                        "--sites",         Sample + "SITES.OBS",
                                        "--elements",      Sample + "LOW.TLE",
                                        "--elements",      Sample + "HIGH.TLE",
                                        "--model",         "sgp4",
                                        "--start",         "2026-12-24T00:00",
                                        "--stop",          "2026-12-25T00:00",
                                        "--min-elevation", "0"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return RunCommand(arguments, ZEN_SOURCE_DIR);
}

double Seconds(const std::string& iso) {
  // Within one window: day, hours, minutes and seconds are enough.
  return std::stod(iso.substr(8, 2)) * 86400.0 + std::stod(iso.substr(11, 2)) * 3600.0 +
         std::stod(iso.substr(14, 2)) * 60.0 + std::stod(iso.substr(17, 6));
}

TEST(PlanRunTest, PlannedPassesFitOneAntenna) {
  const double slew = 2.0, turnaround = 30.0;
  CommandResult all = Plan({"--format", "json"});
  CommandResult planned = Plan({"--format", "json", "--plan", "--slew", "2,2", "--turnaround", "30",
                                "--priority", "LAGEOS 1=3"});
  ASSERT_EQ(planned.ExitCode, 0) << planned.Err;
  nlohmann::json every = nlohmann::json::parse(all.Out);
  nlohmann::json plan = nlohmann::json::parse(planned.Out);
  ASSERT_EQ(plan["sites"].size(), 3u);
  for (std::size_t s = 0; s < plan["sites"].size(); ++s) {
    const nlohmann::json& site = plan["sites"][s];
    SCOPED_TRACE(site["name"].get<std::string>());
    const nlohmann::json& passes = site["passes"];
    ASSERT_GT(passes.size(), 3u);
    EXPECT_LT(passes.size(), every["sites"][s]["passes"].size());
    EXPECT_FALSE(every["sites"][s].contains("plan_value"));
    double value = 0.0;
    for (std::size_t k = 0; k < passes.size(); ++k) {
      const nlohmann::json& p = passes[k];
      double weight = p["name"] == "LAGEOS 1" ? 3.0 : 1.0;
      value += weight * p["duration_s"].get<double>();
      if (k == 0) continue;
      const nlohmann::json& last = passes[k - 1];
      double gap = Seconds(p["rise_time"]) - Seconds(last["set_time"]);
      // The rotator may have to go the long way round, never less than the short one.
      double azimuth = std::fabs(std::remainder(
          p["rise_azimuth"].get<double>() - last["set_azimuth"].get<double>(), 360.0));
      EXPECT_GE(gap + 0.002, turnaround + azimuth / slew) << p["rise_time"];
    }
    EXPECT_NEAR(site["plan_value"].get<double>(), value, 1e-6 * value);
  }

  // The CSV of the same plan lists the same passes.
  CommandResult csv = Plan({"--format", "csv", "--plan", "--slew", "2,2", "--turnaround", "30",
                            "--priority", "LAGEOS 1=3"});
  ASSERT_EQ(csv.ExitCode, 0) << csv.Err;
  std::size_t rows = 0, total = 0;
  for (char c : csv.Out) rows += c == '\n';
  for (const nlohmann::json& site : plan["sites"]) total += site["passes"].size();
  EXPECT_EQ(rows, total + 1);

  CommandResult unknown = Plan({"--plan", "--priority", "NO SUCH=2"});
  EXPECT_EQ(unknown.ExitCode, 2);
  EXPECT_NE(unknown.Err.find("--priority: 'NO SUCH' names no element set"), std::string::npos)
      << unknown.Err;
}

}  // namespace

namespace {

// --track follows one satellite: a choice of several is refused, not
// guessed at, and no pass before --until is a failure, not a quiet end.
TEST(TrackChoiceRunTest, SeveralSatellitesOrNoPassEndInAnError) {
  struct Case {
    const char* Select;
    const char* Until;
    int Exit;
    const char* Says;
  };
  const Case cases[] = {
      {"NOAA", "2026-12-25T00:00", 2, "'NOAA' names 3 satellites"},
      {"25544", "2026-12-24T00:02", 1, "no pass over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Select);
    CommandResult run =
        RunCommand({ZENPLAN_BINARY, "--track", c.Select, "--sites", Sample + "SITES.OBS",
                    "--elements", Sample + "LOW.TLE", "--elements", Sample + "SUNSYNC.TLE",
                    "--start", "2026-12-24T00:00", "--until", c.Until},
                   ZEN_SOURCE_DIR);
    EXPECT_EQ(run.ExitCode, c.Exit) << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out.find("Next pass"), std::string::npos) << run.Out;
  }
}

}  // namespace
