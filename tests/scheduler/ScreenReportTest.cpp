// The schedule report: site header, element-set block and pass lines, as
// they reach SCHEDULE.OUT and the screen.
#include <cmath>
#include <string>
#include <vector>

#include "model/Numeric.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "model/TimeCalendar.h"
#include "scheduler/Catalogue.h"
#include "scheduler/ScheduleState.h"
#include "scheduler/ScreenReport.h"
#include "scheduler/WindowScreens.h"
#include "tests/TestSupport.h"
#include "tests/scheduler/OrbitFixtures.h"

namespace {

const std::string V = "\xBA";  // the box's vertical bar, code page 437

// One corner or tee byte each side of 76 double bars makes 78 bytes, the width the boxed lines are
// checked against.
std::string Rule(const char* left, const char* right) {
  return std::string(left) + std::string(76, '\xCD') + right;
}

// Radians whose conversion to degrees is exactly the value given, so that a
// tie really is one (not every such value has one).
double ExactRadians(double degrees) {
  // Converting to radians and back may miss the given value by a last bit. The loop walks outwards
  // from the plain conversion, one representable double at a time on each side, until the way back
  // is exact. After 64 steps without a hit the plain conversion is returned, so a caller that
  // depends on a tie must check the round trip itself.
  double up = DegreesToRadians(degrees), down = up;
  for (int k = 0; k < 64; ++k) {
    if (RadiansToDegrees(up) == degrees) return up;
    if (RadiansToDegrees(down) == degrees) return down;
    // The targets 10 and -10 only set the direction of the step. They lie beyond any angle used
    // here, as 360 degrees is about 6.28 radians.
    up = std::nextafter(up, 10.0);
    down = std::nextafter(down, -10.0);
  }
  return DegreesToRadians(degrees);
}

std::vector<std::string> SplitDosLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  // Text after the last CR LF is kept as a line of its own, so a missing line end still shows up
  // in the count. Text that ends in CR LF adds no empty line, and empty text gives no lines.
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// A pass of catalogue entry i as the search hands it on: the directions at
// rise and set from the orbit, the one at closest approach as given.
ScheduledPass PassOf(int i, double rise, double closest, double closestAzimuth,
                     double closestElevation, double set, const char* note = "   ") {
  // DirectionAt reads the prepared elements, so this has to come before both calls below. It also
  // leaves entry i prepared for the caller.
  PrepareElements(i);
  ScheduledPass pass;
  pass.Rise.Time = rise;
  DirectionAt(rise, pass.Rise.Azimuth, pass.Rise.Elevation);
  pass.Closest = {closest, closestAzimuth, closestElevation};
  pass.Set.Time = set;
  DirectionAt(set, pass.Set.Azimuth, pass.Set.Elevation);
  pass.Note = note;
  return pass;
}

// A rise of the ISS over Greenwich (the pass search finds it at 07:11:44.4),
// so that the recomputed rise and set elevations are near 0.
double IssRise() { return WindowTextToJulian("21/0711 Dec 2026") + 44.4 / 86400.0; }

// Tests write through the report functions, then compare what reached the file (FileLines) or the
// screen (WrittenBytes) with literal lines. SetUp leaves the report file open and two of the three
// entries marked, with the unmarked one between them.
class ReportTest : public MemoryScreenTest {
 protected:
  void SetUp() override {
    MemoryScreenTest::SetUp();
    SetSiteFromLine(Greenwich);
    Window.StartTimeText = "21/0000 Dec 2026";
    Window.StopTimeText = "23/0000 Dec 2026";
    // The numeric window is derived from the texts just set, so the two forms agree.
    Window.WindowStart = WindowTextToJulian(Window.StartTimeText);
    Window.WindowStop = WindowTextToJulian(Window.StopTimeText);
    Conditions.MinimumElevation = DegreesToRadians(10.0);
    PutEntry(1, "ISS (ZARYA)", IssLine1, IssLine2);
    PutEntry(2, "NOAA 15", Noaa15Line1, Noaa15Line2, false);
    PutEntry(3, "LAGEOS 1   ", Lageos1Line1, Lageos1Line2);
    Config.ReportToFile = true;
    CreateText(ReportFile, "SCHEDULE.OUT");
    // Drops what the screen has received so far, so that a later WrittenBytes holds report output
    // alone and can be compared byte for byte with the file.
    WrittenBytes(true);
  }
  // The file as written so far, line by line.
  std::vector<std::string> FileLines() {
    // Closing brings buffered text to disk before it is read back. The report file is closed from
    // here on, so a test does all its writing first.
    CloseText(ReportFile);
    return SplitDosLines(dir.Read("SCHEDULE.OUT"));
  }
  // One pass line of satellite i, its direction at closest approach given
  // in degrees.
  std::string PassLine(int i, double rise, double closestAzimuthDeg, double closestElevationDeg) {
    // The line is taken from the screen bytes and not from the file, which can therefore stay open
    // while a test asks for many lines. Emptying the bytes first leaves exactly one line to
    // return.
    WrittenBytes(true);
    WritePassLine(Catalogue.EntryName[i].View(),
                  PassOf(i, rise, rise + 0.0036, ExactRadians(closestAzimuthDeg),
                         ExactRadians(closestElevationDeg), rise + 0.0072));
    std::string written = WrittenBytes(true);
    // Cuts off the closing CR LF.
    return written.substr(0, written.size() - 2);
  }
  TempWorkDir dir;
};

TEST_F(ReportTest, SiteHeaderLinesUpForATwentyCharacterName) {
  WriteSiteHeader();
  const std::vector<std::string> expected = {
      Rule("\xC9", "\xBB"),
      V + " Observing Site:  Royal Obs Greenwich         Start time:  21/0000 Dec 2026 " + V,
      V + "                   51 28 40 N                  Stop time:  23/0000 Dec 2026 " + V,
      V + "                  000 00 05 W              Min elevation:  10 degrees       " + V,
      V + "                    47 meters AMSL            Mask angle:   0 degrees       " + V,
      Rule("\xCC", "\xB9"),
      V + " Satellite    Date         Rise   Az  El  ToC    Az  El  Set    Az  El  Vis " + V,
      Rule("\xC8", "\xBC"),
  };
  std::string screen = WrittenBytes();
  std::vector<std::string> lines = FileLines();
  EXPECT_EQ(lines, expected);
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 78u);
  EXPECT_EQ(screen, dir.Read("SCHEDULE.OUT"));  // the same bytes on the screen
}

TEST_F(ReportTest, ShortNameAndWideNumbersChangeTheLineLengths) {
  Site.SiteName = "Mount Wilson";  // 12 characters: 8 short of the box
  // This takes five characters where 47 is padded to four, so the height line grows from 78 to 79.
  Site.SiteHeightMetres = -1234;
  Conditions.MaskAngle = ExactRadians(-5.0);
  WriteSiteHeader();
  std::vector<std::string> lines = FileLines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1],
            V + " Observing Site:  Mount Wilson        Start time:  21/0000 Dec 2026 " + V);
  // The name is written at its own length, without padding: 78 - 8 = 70.
  EXPECT_EQ(lines[1].size(), 70u);
  EXPECT_EQ(
      lines[4],
      V + "                  -1234 meters AMSL            Mask angle:  -5 degrees       " + V);
}

TEST_F(ReportTest, ElementSetBlockListsTheMarkedSetsInCatalogueOrder) {
  Config.ListElementSets = true;
  Catalogue.EntrySelected[3] = true;
  Catalogue.EntrySelected[1] = true;
  WriteSiteHeader();
  std::vector<std::string> lines = FileLines();
  ASSERT_EQ(lines.size(), 16u);  // 8 header lines and two blocks of 4
  // With the blocks in place, the rule that stood at index 5 of the plain header moves to 13.
  // Indexes 5 to 12 hold the two blocks, each a rule, a name line and two element lines.
  const std::vector<std::string> blocks(lines.begin() + 5, lines.begin() + 13);
  // ISS epoch 26354.51782528: 20 December 2026, 12:25:40.7; LAGEOS
  // 26353.51006134: 19 December, 12:14:29.3.
  const std::vector<std::string> expected = {
      Rule("\xCC", "\xB9"),
      V + " ISS (ZARYA)" + std::string(47, ' ') + "20/1225 Dec 2026 " + V,
      V + "    " + std::string(IssLine1) + "   " + V,
      V + "    " + std::string(IssLine2) + "   " + V,
      Rule("\xCC", "\xB9"),
      V + " LAGEOS 1   " + std::string(47, ' ') + "19/1214 Dec 2026 " + V,
      V + "    " + std::string(Lageos1Line1) + "   " + V,
      V + "    " + std::string(Lageos1Line2) + "   " + V,
  };
  // The epoch is cut to the minute and not rounded: 12:25:40.7 shows as 1225. Entry 2 is unmarked
  // and has no block.
  EXPECT_EQ(blocks, expected);
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 78u);
  EXPECT_EQ(lines[13], Rule("\xCC", "\xB9"));
}

TEST_F(ReportTest, PassLineHasEveryColumnInPlace) {
  const double rise = IssRise();
  WritePassLine(Catalogue.EntryName[1].View(), PassOf(1, rise, rise + 0.0036, ExactRadians(123.4),
                                                      ExactRadians(45.6), rise + 0.0072, "NRS"));
  std::vector<std::string> lines = FileLines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  // The rise and set directions are those of the orbit.
  PrepareElements(1);
  double riseAz, riseEl, setAz, setEl;
  DirectionAt(rise, riseAz, riseEl);
  DirectionAt(rise + 0.0072, setAz, setEl);
  // These bounds keep both elevations within two characters, as in "-5". A longer number would
  // shift the line, and would make the unsigned width - digits.size() in the lambda below wrap
  // round.
  ASSERT_LT(std::fabs(RadiansToDegrees(riseEl)), 0.5);
  ASSERT_LT(std::fabs(RadiansToDegrees(setEl)), 5.0);
  auto whole = [](double radians, std::size_t width) {
    std::string digits =
        std::to_string(static_cast<long>(std::nearbyint(RadiansToDegrees(radians))));
    // The cast to long has already turned a rounded -0 into plain 0, so no "-0" is expected.
    return std::string(width - digits.size(), ' ') + digits;
  };
  struct Column {
    std::size_t First, Width;
    std::string Text;
  };
  // First counts from 1. The fields follow each other without a gap and their widths add up to 76,
  // so every byte of the line is checked. The closest time is 0.0036 days, or 311.04 s, after the
  // rise: 07:11:44.4 becomes 07:16:55.44, and twice that gives 07:22:06.48 for the set.
  const Column columns[] = {
      {1, 2, "  "},
      {3, 11, "ISS (ZARYA)"},
      {14, 2, "  "},
      {16, 13, "21 Dec 2026  "},
      {29, 6, "071144"},
      {35, 1, " "},
      {36, 3, whole(riseAz, 3)},
      {39, 1, " "},
      {40, 2, whole(riseEl, 2)},
      {42, 2, "  "},
      {44, 6, "071655"},
      {50, 1, " "},
      {51, 3, "123"},
      {54, 1, " "},
      {55, 2, "46"},
      {57, 2, "  "},
      {59, 6, "072206"},
      {65, 1, " "},
      {66, 3, whole(setAz, 3)},
      {69, 1, " "},
      {70, 2, whole(setEl, 2)},
      {72, 2, "  "},
      {74, 3, "NRS"},
  };
  EXPECT_EQ(line.size(), 76u);
  for (const Column& c : columns)
    EXPECT_EQ(line.substr(c.First - 1, c.Width), c.Text) << "columns from " << c.First;
  // The date is remembered without the two blanks that follow it in the line.
  EXPECT_EQ(Progress.PreviousPassDate, "21 Dec 2026");
}

TEST_F(ReportTest, AnglesRoundToTheNearestWithTiesToEvenAnd360AsZero) {
  const double rise = IssRise();
  struct Case {
    double AzimuthDeg, ElevationDeg;
    std::string Azimuth, Elevation;
  };
  // 359.6 rounds to 360 and shows as 0, while 359.4 stays 359. Ties go to the even neighbour, so
  // 2.5 gives 2 and 3.5 gives 4. A negative azimuth is not wrapped: -1.5 shows as -2.
  const Case cases[] = {
      {359.6, 0.4, "  0", " 0"}, {0.4, -0.4, "  0", " 0"}, {359.4, 89.5, "359", "90"},
      {4.5, -2.5, "  4", "-2"},  {0.5, 0.5, "  0", " 0"},  {1.5, 1.5, "  2", " 2"},
      {2.5, 2.5, "  2", " 2"},   {3.5, -0.5, "  4", " 0"}, {12.0, -1.4, " 12", "-1"},
      {-1.5, 3.5, " -2", " 4"},
  };
  for (const Case& c : cases) {
    // The halves are exact ties.
    for (double degrees : {c.ElevationDeg, c.AzimuthDeg}) {
      if (std::fabs(std::fmod(degrees, 1.0)) == 0.5) {
        // If ExactRadians fell back to the plain conversion, the value would lie just beside the
        // half and the case would no longer test a tie.
        ASSERT_EQ(RadiansToDegrees(ExactRadians(degrees)), degrees);
      }
    }
    std::string line = PassLine(1, rise, c.AzimuthDeg, c.ElevationDeg);
    EXPECT_EQ(line.substr(50, 3), c.Azimuth) << c.AzimuthDeg;
    EXPECT_EQ(line.substr(54, 2), c.Elevation) << c.ElevationDeg;
    // The length is the same whether the date is printed or, on later lines of the same day,
    // replaced by 13 blanks.
    EXPECT_EQ(line.size(), 76u) << c.AzimuthDeg;
  }
  // An elevation of -10 takes a third column and shifts the rest.
  std::string wide = PassLine(1, rise, 90.0, -10.0);
  EXPECT_EQ(wide.substr(54, 3), "-10");
  EXPECT_EQ(wide.size(), 77u);
  EXPECT_EQ(wide.substr(57, 2), "  ");
  // The set time normally starts at offset 58 and is found at 59 after the wider elevation.
  EXPECT_EQ(wide.substr(59, 6), PassLine(1, rise, 90.0, 10.0).substr(58, 6));
}

TEST_F(ReportTest, DateIsShownWhenItChangesAndCarriedAcrossSites) {
  // Adding 0.1 day, or 2 h 24 min, stays within the day for both: 07:11 becomes 09:35 and 01:00
  // becomes 03:24.
  const double day1 = IssRise();
  const double day2 = WindowTextToJulian("22/0100 Dec 2026");
  std::vector<std::string> dates;
  dates.push_back(PassLine(1, day1, 10, 10).substr(15, 13));
  dates.push_back(PassLine(1, day1 + 0.1, 10, 10).substr(15, 13));
  dates.push_back(PassLine(1, day2, 10, 10).substr(15, 13));
  WriteSiteHeader();  // the next site: the last date written still counts
  dates.push_back(PassLine(1, day2 + 0.1, 10, 10).substr(15, 13));
  const std::string blank(13, ' ');
  EXPECT_EQ(dates, (std::vector<std::string>{"21 Dec 2026  ", blank, "22 Dec 2026  ", blank}));
  // A shorter name moves every field left.
  Catalogue.EntryName[1] = "ISS";
  // Two blanks, three letters, two blanks and the 13 blanks of an unchanged date make 20.
  EXPECT_EQ(PassLine(1, day2 + 0.2, 10, 10).substr(0, 20), "  ISS               ");
}

TEST_F(ReportTest, WithoutTheReportFileOnlyTheScreenGetsTheLines) {
  // The file opened by SetUp is closed and then emptied, so any byte found in it later must have
  // been written in spite of ReportToFile being off.
  CloseText(ReportFile);
  dir.Write("SCHEDULE.OUT", "");
  Config.ReportToFile = false;
  WriteSiteHeader();
  WritePassLine(Catalogue.EntryName[1].View(),
                PassOf(1, Window.WindowStart, Window.WindowStart + 0.003, 1.0, 0.5,
                       Window.WindowStart + 0.006));
  EXPECT_EQ(dir.Read("SCHEDULE.OUT"), "");
  std::vector<std::string> screen = SplitDosLines(WrittenBytes());
  // Eight header lines and one pass line.
  ASSERT_EQ(screen.size(), 9u);
  EXPECT_EQ(screen[8].substr(0, 28), "  ISS (ZARYA)  21 Dec 2026  ");
}

}  // namespace
