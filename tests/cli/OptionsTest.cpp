// The command line parsed into its record: every option's value, the
// defaults, and one message per mistake naming the option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/WindowTimes.h"

namespace {

// Runs the parser on a made-up command line. The program name goes in first, so argv[0] is filled
// as in main, and it must go in before any pointer is taken, since inserting moves the strings.
// The closing null pointer is not counted in argc. The strings live only until this returns, so
// the tests can rely only on text the Command holds itself.
Command Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "zenplan");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return ParseZenplanArguments(static_cast<int>(arguments.size()), argv.data());
}

// The argument list here is just the program name, argc 1.
TEST(Options, NoArgumentsAreTheScreens) { EXPECT_EQ(Parse({}).Kind, CommandKind::Screens); }

TEST(Options, HelpAndVersion) {
  EXPECT_EQ(Parse({"--help"}).Kind, CommandKind::Help);
  EXPECT_EQ(Parse({"-h"}).Kind, CommandKind::Help);
  EXPECT_EQ(Parse({"--version"}).Kind, CommandKind::Version);
  // The usage names every option the parser knows.
  std::string usage = ZenplanUsage();
  // Each name is looked for together with its value word, so a changed placeholder in the usage
  // fails here as well as a missing option. The failing name is printed.
  for (const char* name : {"--batch",
                           "--sites FILE",
                           "--elements FILE",
                           "--select LIST",
                           "--start TIME",
                           "--stop TIME",
                           "--min-elevation DEG",
                           "--mask DEG",
                           "--min-duration MIN",
                           "--list-element-sets",
                           "--format FORMAT",
                           "--output FILE",
                           "--jobs N",
                           "--model MODEL",
                           "--visible",
                           "--visible-only",
                           "--twilight DEG",
                           "--elements FILE|URL",
                           "--cache DIR",
                           "--refresh"})
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  // rfind with position 0 can match only at the very start, so this is a "begins with" test; what
  // follows the version number is left open.
  EXPECT_EQ(ZenplanVersion().rfind("zenplan 1.0.0", 0), 0u) << ZenplanVersion();
  EXPECT_NE(usage.find("--init DIR"), std::string::npos);
}

// One command line gives the batch options together, so a value that lands in the wrong field
// shows up. It also mixes the forms a value may take: a separate argument, --elements=B.TLE in one
// piece, and -12.5, which is taken as the value of --twilight in spite of its leading dash.
TEST(Options, EveryBatchValueLandsInTheRecord) {
  Command c = Parse({"--batch",
                     "--sites",
                     "S.OBS",
                     "--elements",
                     "A.TLE",
                     "--elements=B.TLE",
                     "--select",
                     "25544, iss (zarya) ,A0001",
                     "--start",
                     "2026-12-24T18:00Z",
                     "--stop",
                     "25/1800 Dec 2026",
                     "--min-elevation",
                     "05",
                     "--mask",
                     "7",
                     "--min-duration",
                     "99",
                     "--list-element-sets",
                     "--format",
                     "json",
                     "--output",
                     "out.json",
                     "--jobs",
                     "3",
                     "--model",
                     "sgp4",
                     "--visible",
                     "--visible-only",
                     "--twilight",
                     "-12.5",
                     "--elements",
                     "https://example.org/gp.php?FORMAT=csv",
                     "--cache",
                     "/tmp/c",
                     "--refresh"});
  // ASSERT stops the test here if the line was refused, because the fields below mean nothing
  // then; the parser's own message says why.
  ASSERT_EQ(c.Kind, CommandKind::Batch) << c.Error;
  const BatchOptions& b = c.Batch;
  EXPECT_EQ(b.SitesFile, "S.OBS");
  // --elements may be repeated, and the entries stay in the order given, whichever way they were
  // written. The URL keeps its own '=' sign: a value passed as a separate argument is not split
  // there.
  EXPECT_EQ(b.ElementFiles,
            (std::vector<std::string>{"A.TLE", "B.TLE", "https://example.org/gp.php?FORMAT=csv"}));
  EXPECT_EQ(b.CacheDirectory, "/tmp/c");
  EXPECT_TRUE(b.Refresh);
  // True although sgp4 is also the default: the flag records that the option was given, not that
  // the value differs.
  EXPECT_TRUE(b.ModelGiven);
  // The list is split at commas and the blanks around each item are dropped, while blanks inside
  // an item and its letter case stay: ", iss (zarya) ," gives "iss (zarya)".
  EXPECT_EQ(b.Select, (std::vector<std::string>{"25544", "iss (zarya)", "A0001"}));
  // Both times are kept as typed, each in its own form; here the parser neither rewrites them nor
  // brings them to one notation.
  EXPECT_EQ(b.StartText, "2026-12-24T18:00Z");
  EXPECT_EQ(b.StopText, "25/1800 Dec 2026");
  // The leading zero of "05" is accepted and the number is read as decimal 5.
  EXPECT_EQ(b.MinimumElevationDegrees, 5);
  EXPECT_EQ(b.MaskDegrees, 7);
  EXPECT_EQ(b.MinimumDurationMinutes, 99);
  EXPECT_TRUE(b.ListElementSets);
  EXPECT_EQ(b.Format, OutputFormat::Json);
  EXPECT_EQ(b.OutputFile, "out.json");
  EXPECT_EQ(b.Jobs, 3);
  EXPECT_EQ(b.Model, OrbitModel::Sgp4);
  EXPECT_TRUE(b.Visible);
  EXPECT_TRUE(b.VisibleOnly);
  // An exact comparison is sound because -12.5 has an exact binary form.
  EXPECT_EQ(b.TwilightDegrees, -12.5);
}

// The command line holds only what a batch needs, sites and elements, so each value checked below
// was put there by the record's defaults.
TEST(Options, BatchDefaults) {
  Command c = Parse({"--batch", "--sites", "S.OBS", "--elements", "A.TLE"});
  ASSERT_EQ(c.Kind, CommandKind::Batch) << c.Error;
  EXPECT_EQ(c.Batch.MinimumElevationDegrees, 10);
  EXPECT_EQ(c.Batch.MaskDegrees, 0);
  EXPECT_EQ(c.Batch.MinimumDurationMinutes, 0);
  EXPECT_EQ(c.Batch.Format, OutputFormat::Text);
  EXPECT_TRUE(c.Batch.OutputFile.empty());
  EXPECT_TRUE(c.Batch.TimeZone.empty());
  EXPECT_EQ(c.Batch.MaximumAgeDays, 14.0);
  EXPECT_TRUE(c.Batch.Sites.empty());
  EXPECT_FALSE(c.Batch.MaximumMagnitudeGiven);
  EXPECT_TRUE(c.Batch.Select.empty());
  // The option itself takes 1 to 9999, so 0 can only mean that --jobs was not given.
  EXPECT_EQ(c.Batch.Jobs, 0);
  EXPECT_EQ(c.Batch.Model, OrbitModel::Sgp4);
  // Together with the line above this tells a default model from one asked for by name.
  EXPECT_FALSE(c.Batch.ModelGiven);
  EXPECT_TRUE(c.Batch.CacheDirectory.empty());
  EXPECT_FALSE(c.Batch.Refresh);
  EXPECT_FALSE(c.Batch.Visible);
}

// Each case adds one mistake to a command line that is otherwise complete, so the message can come
// only from the added arguments. The messages are compared whole: a change of wording in the
// parser must be made here too.
TEST(Options, EachMistakeNamesItsOption) {
  // Valid by itself. If it lacked a required option, the cases could fail for that reason and not
  // for their own.
  const std::vector<std::string> base = {"--batch", "--sites", "S", "--elements", "E"};
  // Extra is appended to the base line; Error is the full expected message, without the program
  // name that UsageErrorLine adds.
  struct Case {
    std::vector<std::string> Extra;
    const char* Error;
  } cases[] = {
      {{"--bogus"}, "--bogus: unknown option"},
      {{"--bogus=1"}, "--bogus: unknown option"},
      {{"-x"}, "-x: unknown option"},
      {{"--mask"}, "--mask: a value is needed"},
      {{"--batch=yes"}, "--batch: takes no value"},
      {{"--min-elevation", "100"}, "--min-elevation: '100' is not a whole number from 0 to 99"},
      {{"--mask", "-1"}, "--mask: '-1' is not a whole number from 0 to 99"},
      {{"--min-duration", "2.5"}, "--min-duration: '2.5' is not a whole number from 0 to 99"},
      {{"--format", "xml"}, "--format: 'xml' is not one of text, report, csv, json, html, ics"},
      {{"--tz", "Europe/Amsterdam", "--format", "report"},
       "--tz: the report format is always UTC; use --format text"},
      {{"--tz", ""}, "--tz: the zone name is empty"},
      {{"--max-age", "-1"}, "--max-age: '-1' is not a number of days, 0 or more"},
      {{"--max-magnitude", "3"}, "--max-magnitude: only with --magnitudes FILE"},
      {{"--magnitudes", "M", "--max-magnitude", "bright"},
       "--max-magnitude: 'bright' is not a magnitude from -99 to 99"},
      {{"--site", "Home,52.37"},
       "--site: 'Home,52.37': is not NAME,LAT,LON or NAME,LAT,LON,HEIGHT"},
      {{"--site", ",52,4"}, "--site: ',52,4': the name is empty"},
      {{"--site", "Home,91,4"},
       "--site: 'Home,91,4': the latitude is not a number of degrees from -90 to 90"},
      {{"--site", "Home,52,east"},
       "--site: 'Home,52,east': the longitude is not a number of degrees from -180 to 360"},
      {{"--site", "Home,52,4,high"},
       "--site: 'Home,52,4,high': the height is not a number of metres from -999 to 9999"},
      {{"--site", "Home,nan,4"},
       "--site: 'Home,nan,4': the latitude is not a number of degrees from -90 to 90"},
      {{"--jobs", "0"}, "--jobs: '0' is not a whole number from 1 to 9999"},
      {{"--model", "sdp4"}, "--model: 'sdp4' is not one of sgp, sgp4"},
      {{"--cache", ""}, "--cache: the directory name is empty"},
      {{"--twilight", "5"}, "--twilight: '5' is not a number of degrees from -90 to 0"},
      {{"--twilight", "dark"}, "--twilight: 'dark' is not a number of degrees from -90 to 0"},
      {{"--select", "25544,,ISS"}, "--select: '25544,,ISS' has an empty item"},
      {{"--output", ""}, "--output: the file name is empty"},
      {{"extra"}, "'extra': unexpected argument"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = base;
    // The extra arguments go last, which is what leaves "--mask" without a value: nothing follows
    // it that could be taken for one.
    arguments.insert(arguments.end(), c.Extra.begin(), c.Extra.end());
    Command command = Parse(arguments);
    // The expected message is printed on failure to tell which row of the table went wrong.
    EXPECT_EQ(command.Kind, CommandKind::UsageError) << c.Error;
    EXPECT_EQ(command.Error, c.Error);
  }
  // The checks for absent options need lines of their own, since the base already holds --batch,
  // --sites and --elements.
  EXPECT_EQ(Parse({"--sites", "S"}).Error, "--sites: only with --batch");
  // Either way of giving a site satisfies the parser, so the message offers both.
  EXPECT_EQ(Parse({"--batch", "--elements", "E"}).Error,
            "--batch: --sites FILE or --site NAME,LAT,LON is needed");
  // Sites from the command line alone, in the order given; "-" is standard output.
  Command sites = Parse({"--batch", "--site", "Home,52.3702,4.8952,2", "--site",
                         " Field , -33.5, -70.25 ", "--elements", "E", "--output", "-"});
  ASSERT_EQ(sites.Kind, CommandKind::Batch) << sites.Error;
  // Must stop the test if the count is wrong, because the lines below index both entries.
  ASSERT_EQ(sites.Batch.Sites.size(), 2u);
  EXPECT_EQ(sites.Batch.Sites[0].Name, "Home");
  // Compared exactly: the text must convert to the same double as the literal in the source.
  EXPECT_EQ(sites.Batch.Sites[0].LatitudeDegrees, 52.3702);
  EXPECT_EQ(sites.Batch.Sites[0].LongitudeDegrees, 4.8952);
  EXPECT_EQ(sites.Batch.Sites[0].HeightMetres, 2.0);
  // Blanks around the items of a site are dropped: " Field , -33.5, -70.25 " gives the name Field
  // and two numbers.
  EXPECT_EQ(sites.Batch.Sites[1].Name, "Field");
  EXPECT_EQ(sites.Batch.Sites[1].LongitudeDegrees, -70.25);
  // The height is the optional fourth item and becomes 0 when left out.
  EXPECT_EQ(sites.Batch.Sites[1].HeightMetres, 0.0);
  // "-" is stored as an empty name, the same as when --output is not given. An empty name typed by
  // the user is refused instead, as the table above shows.
  EXPECT_TRUE(sites.Batch.OutputFile.empty());
  EXPECT_EQ(Parse({"--batch", "--sites", "S"}).Error, "--batch: --elements FILE is needed");
  // The message itself stays bare; the program name in front and the hint at --help behind are
  // added only here.
  EXPECT_EQ(UsageErrorLine("--mask: a value is needed"),
            "zenplan: --mask: a value is needed (see zenplan --help)");
}

// Goes through the accepted spellings of a time and the refused ones. Accepted input comes back in
// one form, "24/1800 Dec 2026", whichever form was typed, with its Julian date; refused input
// gives a reason.
TEST(WindowTimes, BothFormsAndTheirMistakes) {
  // A row with a Text has its Text and Julian checked; a row without one has only its Problem
  // checked. Julian days begin at noon, so a midnight ends in .5: 24 December 2026 begins at
  // 2461398.5, and 18:00 adds 0.75 to give 2461399.25.
  struct Case {
    const char* Given;
    const char* Text;  // nullptr: refused
    double Julian;
    const char* Problem;
  } cases[] = {
      {"2026-12-24T18:00", "24/1800 Dec 2026", 2461399.25, ""},
      {"2026-12-24T18:00Z", "24/1800 Dec 2026", 2461399.25, ""},
      {"24/1800 Dec 2026", "24/1800 Dec 2026", 2461399.25, ""},
      {"24/1800 DEC 2026", "24/1800 Dec 2026", 2461399.25, ""},
      {"1992-02-29T12:00", "29/1200 Feb 1992", 2448682.0, ""},
      {"01/0000 Jan 1990", "01/0000 Jan 1990", 2447892.5, ""},
      {"2026-12-31T23:59", "31/2359 Dec 2026", 2461406.5 - 1.0 / 1440, ""},
      {"2026-02-29T00:00", nullptr, 0, "the day is not in the month"},
      {"2026-13-01T00:00", nullptr, 0, "the month is not from 1 to 12"},
      {"2026-12-24T24:00", nullptr, 0, "the hour is not from 00 to 23"},
      {"24/1860 Dec 2026", nullptr, 0, "the minute is not from 00 to 59"},
      {"00/1800 Dec 2026", nullptr, 0, "the day is not in the month"},
      {"2100-03-01T00:00", nullptr, 0, "the year is not from 1901 to 2099"},
      {"24/1800 Xyz 2026", nullptr, 0, "'Xyz' is not a month (Jan ... Dec)"},
      {"2026-12-24T18:00:30", nullptr, 0,
       "is not a time of the form 2026-12-24T18:00 or \"24/1800 Dec 2026\""},
      {"2026-12-24", nullptr, 0,
       "is not a time of the form 2026-12-24T18:00 or \"24/1800 Dec 2026\""},
      {"", nullptr, 0, "is not a time of the form 2026-12-24T18:00 or \"24/1800 Dec 2026\""},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that no time or message is carried over from the row before.
    WindowTime time;
    std::string problem;
    bool read = ParseWindowTime(c.Given, time, problem);
    EXPECT_EQ(read, c.Text != nullptr) << c.Given;
    if (c.Text) {
      EXPECT_EQ(time.Text, c.Text) << c.Given;
      // Neighbouring doubles of this size lie about 4.7e-10 apart, so 1e-9 of a day allows a
      // rounding step or two, as 23:59 may need, yet is far below one minute (about 7e-4).
      EXPECT_NEAR(time.Julian, c.Julian, 1e-9) << c.Given;
    } else {
      EXPECT_EQ(problem, c.Problem) << c.Given;
    }
  }
}

TEST(WindowTimes, DefaultsAreTheWindowScreensWithNoOffset) {
  // 31 December 22h: today at 22h, tomorrow (next year) at 22h.
  EXPECT_EQ(DefaultWindowStart(2026, 12, 31, 22).Text, "31/2200 Dec 2026");
  // The stop is one day after the start at the same hour, so the day, the month and the year all
  // roll over here.
  EXPECT_EQ(DefaultWindowStop(2026, 12, 31, 22).Text, "01/2200 Jan 2027");
  // 1992 is a leap year, so the day after 28 February is the 29th and not 1 March.
  EXPECT_EQ(DefaultWindowStop(1992, 2, 28, 12).Text, "29/1200 Feb 1992");
  WindowTime start;
  std::string problem;
  // DayAfter works on a parsed time, so the test cannot go on without one.
  ASSERT_TRUE(ParseWindowTime("2026-02-28T06:30", start, problem));
  // 2026 has no 29 February. The minutes must survive the step as well, which the whole hours
  // above do not show.
  EXPECT_EQ(DayAfter(start).Text, "01/0630 Mar 2026");
  EXPECT_NEAR(DayAfter(start).Julian - start.Julian, 1.0, 1e-9);
}

}  // namespace

namespace {

// A ground station's options: the values kept, and one line per mistake.
TEST(Options, StationValues) {
  // The paired values are the delicate part: --slew takes two rates with a comma, --rotator-range
  // two ends with a colon, and --priority a list of satellites before its '=' sign.
  Command batch = Parse({"--batch",         "--sites",      "S.OBS",
                         "--elements",      "E.TLE",        "--frequency",
                         "437.5",           "--track-step", "10",
                         "--plan",          "--slew",       "3,1.5",
                         "--turnaround",    "20",           "--priority",
                         "25544=2.5",       "--priority",   "HST, 20580 =0.001",
                         "--rotator-range", "-180:180"});
  ASSERT_EQ(batch.Kind, CommandKind::Batch) << batch.Error;
  EXPECT_DOUBLE_EQ(batch.Batch.FrequencyMHz, 437.5);
  EXPECT_DOUBLE_EQ(batch.Batch.TrackStepSeconds, 10.0);
  EXPECT_TRUE(batch.Batch.Plan);
  // The second number of "3,1.5" is the elevation rate.
  EXPECT_DOUBLE_EQ(batch.Batch.SlewElevation, 1.5);
  EXPECT_DOUBLE_EQ(batch.Batch.TurnaroundSeconds, 20.0);
  // Two --priority options give three entries, because a list before the '=' yields one entry for
  // each item, all with the same weight.
  ASSERT_EQ(batch.Batch.Priorities.size(), 3u);
  // Weights are kept as whole thousandths: 2.5 becomes 2500, and 0.001 becomes 1, the smallest
  // step that is not zero.
  EXPECT_EQ(batch.Batch.Priorities[0].second, 2500);
  EXPECT_EQ(batch.Batch.Priorities[1].first, "HST");
  EXPECT_EQ(batch.Batch.Priorities[2].first, "20580");
  EXPECT_EQ(batch.Batch.Priorities[2].second, 1);
  EXPECT_DOUBLE_EQ(batch.Batch.RotatorLow, -180.0);

  // Tracking works without --batch, yet its values land in the same Batch record. --frequency has
  // to be here because --rigctld is refused without it.
  Command track = Parse({"--track",        "25544",
                         "--sites",        "S.OBS",
                         "--elements",     "E.TLE",
                         "--rotctld",      "localhost:4533",
                         "--rigctld",      "localhost:4532",
                         "--frequency",    "145.8",
                         "--lead",         "120",
                         "--park",         "180,90",
                         "--passes",       "3",
                         "--until",        "2026-12-25T00:00",
                         "--rotator-step", "0.5"});
  ASSERT_EQ(track.Kind, CommandKind::Track) << track.Error;
  EXPECT_EQ(track.Batch.TrackSelect, "25544");
  EXPECT_EQ(track.Batch.Passes, 3);
  EXPECT_TRUE(track.Batch.Park);
  EXPECT_DOUBLE_EQ(track.Batch.ParkAzimuth, 180.0);
  EXPECT_DOUBLE_EQ(track.Batch.RotatorStepDegrees, 0.5);
}

// Unlike the table of EachMistakeNamesItsOption, this one compares only how a message starts, so
// the wording after the option name may change freely unless a row spells it out.
TEST(Options, StationMistakes) {
  const std::vector<std::string> batch = {"--batch", "--sites", "S.OBS", "--elements", "E.TLE"};
  const std::vector<std::string> track = {"--track", "1",          "--sites",
                                          "S.OBS",   "--elements", "E.TLE"};
  // Track chooses which of the two valid base lines the arguments in More are added to, since some
  // options are mistakes only in one mode.
  struct Case {
    bool Track;
    std::vector<std::string> More;
    const char* Starts;
  };
  // Several rows sit beside a limit: a weight of 0 or 1001 is refused, and so is a range of 0:350,
  // while -180:180 with its 360 degrees passes in StationValues. The azimuth 400 is checked
  // against the range that holds when --rotator-range is not given.
  const Case cases[] = {
      {false, {"--frequency", "0"}, "--frequency:"},
      {false, {"--frequency", "4e"}, "--frequency:"},
      {false, {"--track-step", "0.5"}, "--track-step:"},
      {false, {"--slew", "6"}, "--slew:"},
      {false, {"--slew", "6,0"}, "--slew:"},
      {false, {"--turnaround", "-1"}, "--turnaround:"},
      {false, {"--priority", "25544"}, "--priority:"},
      {false, {"--priority", "=2"}, "--priority:"},
      {false, {"--priority", "1,,2=2"}, "--priority:"},
      {false, {"--priority", "25544=0"}, "--priority:"},
      {false, {"--priority", "25544=1001"}, "--priority:"},
      {false, {"--rotator-range", "0:350"}, "--rotator-range:"},
      {false, {"--rotator-range", "0-360"}, "--rotator-range:"},
      {false, {"--rotctld", "h:1"}, "--rotctld: only with --track"},
      {true, {"--plan"}, "--plan: not with --track"},
      {true, {"--rigctld", "h:1"}, "--rigctld: --frequency MHZ is needed"},
      {true, {"--park", "0,91"}, "--park:"},
      {true, {"--park", "400,10"}, "--park: the azimuth is outside --rotator-range"},
      {true, {"--passes", "0"}, "--passes:"},
      {true, {"--lead", "x"}, "--lead:"},
      {true, {"--rotator-step", "0"}, "--rotator-step:"},
      {true, {"--batch"}, "--track: not with --batch"},
  };
  for (const Case& c : cases) {
    // Makes a copy, so the base lines stay as they are for the next row.
    std::vector<std::string> arguments = c.Track ? track : batch;
    arguments.insert(arguments.end(), c.More.begin(), c.More.end());
    Command command = Parse(arguments);
    // Names the row in any failure below. Some rows, such as --plan, have a single argument, hence
    // the test of the size before More[1] is read.
    SCOPED_TRACE(c.More.front() + " " + (c.More.size() > 1 ? c.More[1] : ""));
    EXPECT_EQ(command.Kind, CommandKind::UsageError);
    EXPECT_EQ(command.Error.rfind(c.Starts, 0), 0u) << command.Error;
  }
}

}  // namespace
