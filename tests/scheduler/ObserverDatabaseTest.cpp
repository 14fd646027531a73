// The observer database: its choice on the screen, and the site values
// derived from a site line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "host/Host.h"
#include "model/Numeric.h"
#include "model/Observer.h"
#include "scheduler/ObserverDatabase.h"
#include "scheduler/ScheduleState.h"
#include "tests/TestSupport.h"

namespace {

// Checks how a fixed-column site line becomes position values, and how sites are read from the
// observer file and the file itself is chosen. The code under test works on globals:
// SetSiteFromLine fills Site and SiteGeometry, ReadNextSite takes a line from ObserverFile and
// sets them likewise, and SelectObserverDatabase leaves that file open for it. The tests therefore
// open or select a file first, then read and look at the globals. Lines that are short, blank or
// oddly filled are covered as well as regular ones.
const std::filesystem::path ObserverFixtures = std::filesystem::path(ZEN_FIXTURES_DIR) / "observer";

// A site line in its fixed columns: name 1-20, reserved 21-22, latitude
// 24-33, longitude 35-45, height 47-50.
std::string SiteLine(const std::string& latitude, const std::string& longitude,
                     const std::string& height) {
  // The fixed part is 20 + 2 + 1 = 23 characters long, so the latitude starts in column 24. The
  // other columns fit only if latitude, longitude and height are passed with their full 10, 11 and
  // 4 characters.
  return "TEST SITE           00 " + latitude + " " + longitude + " " + height;
}

// One site line with the values and texts expected from it. Angles are in degrees, west longitudes
// counted eastward up to 360.
struct SiteCase {
  const char* Label;
  std::string Line;
  double LatitudeDegrees;
  double LongitudeDegrees;
  int HeightMetres;
  const char* LatitudeText;
  const char* LongitudeText;
};

// Names the case in test listings, which would otherwise show its raw bytes.
void PrintTo(const SiteCase& c, std::ostream* os) { *os << c.Label; }

class SiteLineTest : public MemoryScreenTest, public ::testing::WithParamInterface<SiteCase> {};

// The globals hold radians, so the angles are turned back into degrees before they are compared.
TEST_P(SiteLineTest, DerivesPositionValues) {
  const SiteCase& c = GetParam();
  SetSiteFromLine(c.Line);

  // The table gives 51.504167 for 51 + 30/60 + 15/3600 = 51.5041666..., rounded by about 3e-7; the
  // tolerance of 1e-6 covers that.
  EXPECT_NEAR(RadiansToDegrees(Site.SiteLatitude), c.LatitudeDegrees, 1e-6);
  EXPECT_NEAR(RadiansToDegrees(SiteGeometry.SiteLongitude), c.LongitudeDegrees, 1e-6);
  EXPECT_DOUBLE_EQ(SiteGeometry.SiteLatitudeSine, std::sin(Site.SiteLatitude));
  EXPECT_DOUBLE_EQ(SiteGeometry.SiteLatitudeCosine, std::cos(Site.SiteLatitude));
  EXPECT_EQ(Site.SiteHeightMetres, c.HeightMetres);
  // The same height again in kilometres: 120 m gives 0.12.
  EXPECT_DOUBLE_EQ(SiteGeometry.SiteHeight, c.HeightMetres * 0.001);
  // The name keeps its trailing blanks, all 20 columns of it.
  EXPECT_EQ(Site.SiteName, "TEST SITE           ");
  EXPECT_EQ(Site.SiteLatitudeText, c.LatitudeText);
  EXPECT_EQ(Site.SiteLongitudeText, c.LongitudeText);
}

// A west longitude is subtracted from 360: 10 minutes 5 seconds are 0.168056 degrees, which gives
// 359.831944.
const double WestOfGreenwich = 360.0 - (10 / 60.0 + 5 / 3600.0);

// Blanks in a number count as zeros, so in " 5 99 7  N" the seconds "7 " read as 70: 5 + 99/60 +
// 70/3600 = 6.669444 degrees. In the same case the longitude has no W and stays 1 + 60/3600. Zero
// west gives 360 - 0 = 360 and is not brought back to 0. The line of 33 characters ends with the
// latitude, leaving the longitude empty and zero; in the line of 60, what follows column 50 is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Lines, SiteLineTest,
    ::testing::Values(
        SiteCase{"NorthWest", SiteLine("51 30 15 N", "000 10 05 W", " 120"), 51.504167,
                 WestOfGreenwich, 120, "51 30 15 N", "000 10 05 W"},
        SiteCase{"South", SiteLine("51 30 15 S", "000 10 05 W", " 120"), -51.504167,
                 WestOfGreenwich, 120, "51 30 15 S", "000 10 05 W"},
        // Hemisphere letters are compared as they stand.
        SiteCase{"LowerCaseSouthIsNorth", SiteLine("51 30 15 s", "000 10 05 w", " 120"), 51.504167,
                 10 / 60.0 + 5 / 3600.0, 120, "51 30 15 s", "000 10 05 w"},
        SiteCase{"ZeroWestIs360", SiteLine("00 00 00 N", "000 00 00 W", "0000"), 0.0, 360.0, 0,
                 "00 00 00 N", "000 00 00 W"},
        SiteCase{"ZeroEastIs0", SiteLine("00 00 00 N", "000 00 00 E", "0000"), 0.0, 0.0, 0,
                 "00 00 00 N", "000 00 00 E"},
        SiteCase{"BlankHeight", SiteLine("51 30 15 N", "151 12 40 E", "    "), 51.504167,
                 151 + 12 / 60.0 + 40 / 3600.0, 0, "51 30 15 N", "151 12 40 E"},
        // Blanks become zeros first: "00-5" is not a number.
        SiteCase{"SignAfterBlanks", SiteLine("51 30 15 N", "151 12 40 E", "  -5"), 51.504167,
                 151 + 12 / 60.0 + 40 / 3600.0, 0, "51 30 15 N", "151 12 40 E"},
        // Minutes and seconds are added with their weights whatever their range.
        SiteCase{"BlanksInFieldsAndWideMinutes", SiteLine(" 5 99 7  N", "  1  0 60  ", "-120"),
                 5 + 99 / 60.0 + 70 / 3600.0, 1 + 60 / 3600.0, -120, " 5 99 7  N", "  1  0 60  "},
        SiteCase{"ThirtyThreeCharacters", SiteLine("51 30 15 N", "", "").substr(0, 33), 51.504167,
                 0.0, 0, "51 30 15 N", ""},
        SiteCase{"SixtyCharacters", SiteLine("51 30 15 N", "000 10 05 W", " 120") + "9999999999",
                 51.504167, WestOfGreenwich, 120, "51 30 15 N", "000 10 05 W"}),
    [](const auto& testInfo) { return std::string(testInfo.param.Label); });

class SiteRecordTest : public MemoryScreenTest {};

// A line that ends within the name is accepted: the name is not padded to 20, and the missing
// fields give empty texts and zeros.
TEST_F(SiteRecordTest, ShortLineGivesShortTextsAndZeroFields) {
  SetSiteFromLine("SHORT NAME");
  EXPECT_EQ(Site.SiteName, "SHORT NAME");
  EXPECT_TRUE(Site.SiteLatitudeText.Empty());
  EXPECT_TRUE(Site.SiteLongitudeText.Empty());
  EXPECT_DOUBLE_EQ(Site.SiteLatitude, 0.0);
  EXPECT_DOUBLE_EQ(SiteGeometry.SiteLongitude, 0.0);
  EXPECT_EQ(Site.SiteHeightMetres, 0);
}

class ObserverFileTest : public MemoryScreenTest {
 protected:
  TempWorkDir work;

  // Copies the fixture into the scratch directory and opens it there by its bare name, leaving
  // ObserverFile at the first line.
  void Open(const std::string& fixture) {
    std::filesystem::copy_file(ObserverFixtures / fixture, work.Path() / fixture);
    OpenText(ObserverFile, fixture);
  }
};

// A false result from ReadNextSite means only that this line held no site, not that the file has
// ended. To go through a whole file, a caller has to ask TextEof as well.
TEST_F(ObserverFileTest, BlankAndEmptyLinesAreNoSites) {
  Open("SITES.OBS");
  // Passing true also empties the record, so each later check sees only what was written since the
  // last one.
  WrittenBytes(true);

  ASSERT_TRUE(ReadNextSite());
  EXPECT_EQ(Site.SiteName, "GREENWICH OBS       ");
  EXPECT_EQ(Site.SiteHeightMetres, 46);
  EXPECT_NE(WrittenBytes(true).find("GREENWICH OBS"), std::string::npos);

  // The all-blank line: nothing written, the site left as it was.
  EXPECT_FALSE(ReadNextSite());
  EXPECT_EQ(WrittenBytes(true), "");
  EXPECT_EQ(Site.SiteName, "GREENWICH OBS       ");

  ASSERT_TRUE(ReadNextSite());
  EXPECT_EQ(Site.SiteName, "SYDNEY              ");
  // South is negative: 33 degrees 51 minutes 35 seconds give -33.859722.
  EXPECT_NEAR(RadiansToDegrees(Site.SiteLatitude), -(33 + 51 / 60.0 + 35 / 3600.0), 1e-9);
  EXPECT_EQ(Site.SiteHeightMetres, 58);
  // One line is still unread, the empty one, so the end is not reported yet.
  EXPECT_FALSE(TextEof(ObserverFile));
  WrittenBytes(true);

  // The empty line after the last site.
  EXPECT_FALSE(ReadNextSite());
  EXPECT_EQ(WrittenBytes(true), "");
  EXPECT_TRUE(TextEof(ObserverFile));
}

// A file of no bytes is at its end from the start, and reading from it must still be harmless: no
// site and no output.
TEST_F(ObserverFileTest, EmptyDatabaseGivesNoSite) {
  work.Write("NONE.OBS", "");
  OpenText(ObserverFile, "NONE.OBS");
  EXPECT_FALSE(ReadNextSite());
  EXPECT_EQ(WrittenBytes(), "");
  EXPECT_TRUE(TextEof(ObserverFile));
}

// With ReportToFile set, a site's text would go to the report as well. The blank line must add
// nothing there, not even a line end.
TEST_F(ObserverFileTest, BlankLineLeavesReportFileUntouched) {
  Config.ReportToFile = true;
  CreateText(ReportFile, "SCHEDULE.OUT");
  work.Write("BLANK.OBS", "     \r\n");
  OpenText(ObserverFile, "BLANK.OBS");
  EXPECT_FALSE(ReadNextSite());
  // Closed before the file is read back, so that any text still held in a buffer would show up in
  // it.
  CloseText(ReportFile);
  EXPECT_EQ(work.Read("SCHEDULE.OUT"), "");
}

// The picker starts on the configured name, and scan code 75, the left arrow, moves one entry
// back. Ending on OTHER.OBS shows both that the start was right and that the key worked.
TEST_F(ObserverFileTest, SelectionTitleChoiceAndOpenFile) {
  std::filesystem::create_directory(work.Path() / "DATA");
  for (const char* name : {"OTHER.OBS", "SITES.OBS"})
    std::filesystem::copy_file(ObserverFixtures / name, work.Path() / "DATA" / name);
  Config.DataDirectory = "DATA\\";
  Config.ObserverFileName = "SITES.OBS";
  ScriptExtendedKey(75);  // from the configured SITES.OBS to OTHER.OBS before it
  ScriptKeys("\r");

  SelectObserverDatabase();

  // "Select Observer Database" has 24 characters, with its two blanks 26, so the box takes 28
  // columns and column 29 must be blank.
  EXPECT_EQ(LineText(1).substr(0, 29), "\xC9" + std::string(26, '\xCD') + "\xBB ");
  EXPECT_EQ(LineText(2).substr(0, 29), "\xBA Select Observer Database \xBA ");
  EXPECT_EQ(LineText(3).substr(0, 29), "\xC8" + std::string(26, '\xCD') + "\xBC ");
  // The message starts in column 41. Its 23 characters and 17 blanks fill the line to column 80,
  // so nothing of an earlier text may remain there.
  EXPECT_EQ(LineText(2).substr(40), "DATA\\OTHER.OBS selected" + std::string(17, ' '));
  // The configuration gets the bare file name; the directory appears only in the message.
  EXPECT_EQ(Config.ObserverFileName, "OTHER.OBS");
  // The chosen file is left open at its start, so the next call can read the first site at once.
  ASSERT_EQ(ObserverFile.Mode, FileMode::Reading);
  ASSERT_TRUE(ReadNextSite());
  EXPECT_EQ(Site.SiteName, "OTHER SITE          ");
  EXPECT_TRUE(TextEof(ObserverFile));
}

}  // namespace
