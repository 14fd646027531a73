// The batch inputs: site lines (and the ones that cannot be read), element
// files of any length, the --select choice and the checksum test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/InputFiles.h"
#include "model/Numeric.h"
#include "tests/TestSupport.h"

namespace {

// Checks how batch input text turns into sites and element sets. Site text is split into lines and
// read by fixed columns, and a failure names the line and the field. Element text becomes records
// appended to the caller's vector, which are then picked by number or name, or tested for their
// checksum. Entry builds valid three-line entries that the tests use whole or damage in one place,
// so expected numbers trace back to its format strings.
const std::string Greenwich = "Royal Obs Greenwich 00 51 28 40 N 000 00 05 W   47";

TEST(TextLines, DosLineRules) {
  // CR LF, a lone CR and a lone LF each end a line, and byte 1Ah ends the text, so "after" must
  // not appear. The literal is in two pieces because \x1A would otherwise take the "af" of "after"
  // as more hex digits.
  auto lines = TextLines(
      "a\r\nb\rc\nd\r\n\r\ne\x1A"
      "after");
  EXPECT_EQ(lines, (std::vector<std::string_view>{"a", "b", "c", "d", "", "e"}));
  EXPECT_TRUE(TextLines("").empty());
  // A last line without a line end still counts.
  EXPECT_EQ(TextLines("last").size(), 1u);
}

TEST(Sites, EverySiteLineInOrderBlankLinesSkipped) {
  std::vector<RequestSite> sites;
  SiteLineError error;
  std::string text =
      Greenwich + "\r\n\r\n" + "Siding Spring Obs   00 31 16 24 S 149 03 52 E 1165\r\n   \r\n";
  ASSERT_TRUE(SitesFromText(text, sites, error));
  ASSERT_EQ(sites.size(), 2u);
  // The name is the full 20-column field, so its trailing blank stays.
  EXPECT_EQ(sites[0].Name, "Royal Obs Greenwich ");
  EXPECT_EQ(sites[0].LatitudeText, "51 28 40 N");
  EXPECT_EQ(sites[0].LongitudeText, "000 00 05 W");
  EXPECT_EQ(sites[0].HeightMetres, 47);
  // West longitudes are held as degrees east from 0 to 360: 5 seconds west is 360 - 5/3600, about
  // 359.9986.
  EXPECT_NEAR(RadiansToDegrees(sites[0].Longitude), 360.0 - 5 / 3600.0, 1e-9);
  EXPECT_DOUBLE_EQ(sites[0].HeightKm, 0.047);
  // South is negative: 31 16 24 S is about -31.2733 degrees.
  EXPECT_NEAR(RadiansToDegrees(sites[1].Latitude), -(31 + 16 / 60.0 + 24 / 3600.0), 1e-9);
}

// Each case spoils one field of the fixed columns. The short line has 28 characters: its degrees
// and minutes are there, but the seconds would start at the 30th column.
TEST(Sites, ALineThatCannotBeReadIsNamedWithItsField) {
  struct Case {
    std::string Line;
    const char* Field;
  } cases[] = {
      {"Short line          00 51 28", "latitude seconds"},
      {"Letters             00 5x 28 40 N 000 00 05 W   47", "latitude degrees"},
      {"Minutes             00 51 2x 40 N 000 00 05 W   47", "latitude minutes"},
      {"Hemisphere          00 51 28 40 s 000 00 05 W   47", "latitude hemisphere"},
      {"No east or west     00 51 28 40 N 000 00 05     47", "longitude hemisphere"},
      {"Longitude           00 51 28 40 N 0x0 00 05 W   47", "longitude degrees"},
      {"Height              00 51 28 40 N 000 00 05 W  -5x", "height"},
  };
  for (const Case& c : cases) {
    std::vector<RequestSite> sites;
    SiteLineError error;
    // A good line goes first, so the expected line number 2 shows that lines count from 1 and that
    // the bad one is blamed.
    EXPECT_FALSE(SitesFromText(Greenwich + "\r\n" + c.Line + "\r\n", sites, error)) << c.Line;
    EXPECT_EQ(error.LineNumber, 2) << c.Line;
    EXPECT_EQ(error.Field, c.Field) << c.Line;
  }
  // Without a height the site stands at sea level.
  std::vector<RequestSite> sites;
  SiteLineError error;
  // The first 45 columns end just after the W, so the height field is missing altogether.
  EXPECT_TRUE(SitesFromText(Greenwich.substr(0, 45), sites, error));
  std::vector<RequestSite> none;
  EXPECT_FALSE(SitesFromText("\r\n  \r\n", none, error));
  // A text of blank lines alone fails too, and line number 0 says that no single line is at fault.
  EXPECT_EQ(error.LineNumber, 0);
}

std::string Entry(const std::string& name, int number) {
  char line1[80], line2[80];
  std::snprintf(line1, sizeof line1,
                "1 %05dU 98067A   26354.51782528  .00016717  00000-0  30270-3 0  999", number);
  std::snprintf(line2, sizeof line2,
                "2 %05d  51.6390 150.2113 0004015  60.1520 300.0117 15.5037757958523", number);
  return name + "\r\n" + line1 + ElementChecksum(line1) + "\r\n" + line2 + ElementChecksum(line2) +
         "\r\n";
}

TEST(ElementSets, SeveralThousandEntriesLoadWithNoLimit) {
  std::string text;
  constexpr int Count = 5000;
  for (int k = 1; k <= Count; ++k) text += Entry("SAT " + std::to_string(k), k);
  text += "\r\n\r\n  \r\n";  // blank lines after the last entry are no entries
  std::vector<RequestElementSet> sets;
  ElementSetsFromText(text, "BIG.TLE", sets);
  ASSERT_EQ(sets.size(), static_cast<std::size_t>(Count));
  EXPECT_EQ(sets[4999].Name, "SAT 5000");
  EXPECT_EQ(sets[4999].Catalogue, "05000");
  EXPECT_EQ(sets[4999].FirstLine, 3 * 4999 + 1);
  EXPECT_EQ(sets[4999].SourceFile, "BIG.TLE");
  EXPECT_EQ(sets[4999].Numbers.CatalogueNumber, 5000);
  for (const RequestElementSet& set : sets) ASSERT_FALSE(ChecksumFails(set)) << set.Name;

  // Read on a pool, after sets already there: the same entries in the same
  // places, every field.
  WorkerPool pool(8);
  // One set is already in the vector, so entry k must land at k + 1; a reader that cleared or
  // overwrote the vector would fail here.
  std::vector<RequestElementSet> onPool(1);
  ElementSetsFromText(text, "BIG.TLE", onPool, &pool);
  ASSERT_EQ(onPool.size(), sets.size() + 1);
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const RequestElementSet &a = sets[k], &b = onPool[k + 1];
    ASSERT_EQ(a.Name, b.Name);
    ASSERT_EQ(a.ReportName.View(), b.ReportName.View());
    ASSERT_EQ(a.Line1.View(), b.Line1.View());
    ASSERT_EQ(a.Line2.View(), b.Line2.View());
    ASSERT_EQ(a.Catalogue, b.Catalogue);
    ASSERT_EQ(a.FirstLine, b.FirstLine);
    // Compared exactly, without a tolerance: reading on the pool must give the very same double.
    ASSERT_EQ(a.Numbers.EpochJulian, b.Numbers.EpochJulian);
    ASSERT_EQ(a.Numbers.CatalogueNumber, b.Numbers.CatalogueNumber);
  }

  std::vector<RequestElementSet> chosen;
  std::string unmatched;
  // Names match whatever their case, and a number must match whole: "163" does not bring in 1630
  // to 1639.
  ASSERT_TRUE(SelectElementSets(sets, {"sat 4321", "163"}, chosen, unmatched));
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].Name, "SAT 163");  // file order, not the order asked
  EXPECT_EQ(chosen[1].Name, "SAT 4321");
}

TEST(ElementSets, EntriesByPositionAsTheCatalogueReadsThem) {
  std::vector<RequestElementSet> sets;
  // A name line wider than 11 columns, a line past 69, an entry cut short.
  std::string text = Entry("A VERY LONG SATELLITE NAME   ", 1);
  text.insert(text.find("\r\n2 "), "EXTRA");
  text += "CUT SHORT\r\n";
  ElementSetsFromText(text, "F.TLE", sets);
  // A lone name line at the end still makes an entry, with its element lines empty.
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].ReportName, "A VERY LONG");
  EXPECT_EQ(sets[1].ReportName, "CUT SHORT  ");  // padded to the report's 11 columns
  EXPECT_EQ(sets[0].Name, "A VERY LONG SATELLITE NAME");
  EXPECT_EQ(sets[0].Line1.Size(), 69u);
  EXPECT_EQ(sets[1].Name, "CUT SHORT");
  EXPECT_TRUE(sets[1].Line1.Empty());
  EXPECT_EQ(sets[1].FirstLine, 4);
  const MeanElements& n = sets[0].Numbers;
  EXPECT_NEAR(n.Inclination, 51.639, 1e-12);
  // The field 0004015 has an implied decimal point before it; likewise 30270-3 below means
  // 0.30270e-3.
  EXPECT_NEAR(n.Eccentricity, 0.0004015, 1e-15);
  EXPECT_NEAR(n.MeanMotion, 15.50377579, 1e-9);
  EXPECT_NEAR(n.Bstar, 0.30270e-3, 1e-15);
  EXPECT_NEAR(n.EpochJulian, 2461040.5 + 354.51782528,
              1e-8);  // 2026 day 354 (day 0 is JD 2461040.5)
}

TEST(ElementSets, SelectByNumberNameAndAlpha5) {
  std::vector<RequestElementSet> sets;
  ElementSetsFromText(
      Entry("ISS (ZARYA)", 25544) + Entry("NOAA 15", 25338) + Entry("LAGEOS 1", 8820), "A.TLE",
      sets);
  std::string alpha = Entry("ALPHA FIVE", 1);
  // Both lines must carry the same number. The new text has the same width, and a letter adds
  // nothing to the checksum, so columns and check digits stay valid.
  alpha.replace(alpha.find("00001"), 5, "A0001");
  alpha.replace(alpha.find("2 00001"), 7, "2 A0001");
  ElementSetsFromText(alpha, "B.TLE", sets);
  EXPECT_EQ(sets[3].Catalogue, "A0001");
  // In Alpha-5 a leading A stands for 10, so A0001 is 10 * 10000 + 1.
  EXPECT_EQ(sets[3].Numbers.CatalogueNumber, 100001);
  // Leading zeros do not matter, results come in file order, and an empty list chooses every set.
  struct Case {
    std::vector<std::string> Items;
    std::vector<std::string> Names;
  } cases[] = {
      {{"25544"}, {"ISS (ZARYA)"}},
      {{"iss (zarya)"}, {"ISS (ZARYA)"}},
      {{"8820"}, {"LAGEOS 1"}},
      {{"08820"}, {"LAGEOS 1"}},
      {{"a0001", "noaa 15"}, {"NOAA 15", "ALPHA FIVE"}},
      {{"100001"}, {"ALPHA FIVE"}},  // the Alpha-5 number written out
      {{}, {"ISS (ZARYA)", "NOAA 15", "LAGEOS 1", "ALPHA FIVE"}},
  };
  for (const Case& c : cases) {
    std::vector<RequestElementSet> chosen;
    std::string unmatched;
    ASSERT_TRUE(SelectElementSets(sets, c.Items, chosen, unmatched)) << unmatched;
    std::vector<std::string> names;
    for (const auto& set : chosen) names.push_back(set.Name);
    EXPECT_EQ(names, c.Names);
  }
  std::vector<RequestElementSet> chosen;
  std::string unmatched;
  // One item without a match fails the whole choice, even though 25544 is found. "IS" is only the
  // start of a name, which is not enough.
  EXPECT_FALSE(SelectElementSets(sets, {"25544", "IS"}, chosen, unmatched));
  EXPECT_EQ(unmatched, "IS");
  // A letter alone, or Alpha-5 of the wrong width, is no number.
  for (const char* item : {"A", "A001", "A00001"}) {
    EXPECT_FALSE(SelectElementSets(sets, {item}, chosen, unmatched)) << item;
  }
}

TEST(ElementSets, LinePairsWhereEntriesByPositionWouldBeOneLineOff) {
  // Entries with no name lines, and a list under a heading line.
  std::string noNames, headed = "Visual satellites, 20 Dec 2026\r\n";
  for (int number : {25544, 20580, 8820}) {
    std::string entry = Entry("SAT " + std::to_string(number), number);
    // Cuts off the name line, leaving six lines for three entries; read in threes they would give
    // two wrong ones.
    noNames += entry.substr(entry.find("\r\n") + 2);
    headed += entry;
  }
  for (bool named : {false, true}) {
    const std::string& text = named ? headed : noNames;
    std::vector<RequestElementSet> sets;
    ElementSourceRead read = ElementSetsFromSource(text, "P.TLE", sets);
    ASSERT_EQ(read.Added, 3u);
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[2].Catalogue, "08820");
    // Without a name line the catalogue number serves as the name.
    EXPECT_EQ(sets[2].Name, named ? "SAT 8820" : "08820");
    EXPECT_EQ(sets[2].Line2.View().substr(0, 7), "2 08820");
    EXPECT_NEAR(sets[2].Numbers.MeanMotion, 15.50377579, 1e-9);
  }
  // A file the positional reading fits is read by position, as before.
  std::vector<RequestElementSet> sets;
  ElementSetsFromSource(Entry("0 TITLE", 5), "Q.TLE", sets);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].Name, "0 TITLE");
}

TEST(ElementSets, EachSourceInTheFormatItsContentShows) {
  std::vector<RequestElementSet> sets;
  ElementSourceRead twoLine = ElementSetsFromSource(Entry("ISS (ZARYA)", 25544), "A.TLE", sets);
  EXPECT_FALSE(twoLine.FromOmm);
  EXPECT_EQ(twoLine.Added, 1u);
  // A file named .TLE holding OMM JSON is read as OMM; its broken object is told.
  ElementSourceRead omm = ElementSetsFromSource(
      R"([{"OBJECT_NAME":"WIDE","NORAD_CAT_ID":"987654321","EPOCH":"2026-12-20T12:25:40.104192",)"
      R"("MEAN_MOTION":"15.5","ECCENTRICITY":"0.0004","INCLINATION":"51.6","RA_OF_ASC_NODE":"150",)"
      R"("ARG_OF_PERICENTER":"60","MEAN_ANOMALY":"300","BSTAR":"0.0003","MEAN_MOTION_DOT":"0.0001",)"
      R"("MEAN_MOTION_DDOT":"0"},{"OBJECT_NAME":"NO EPOCH","NORAD_CAT_ID":7}])",
      "B.TLE", sets);
  EXPECT_TRUE(omm.FromOmm);
  EXPECT_EQ(omm.Added, 1u);
  // This object lacks EPOCH as well, yet it gives a single message, naming MEAN_MOTION. The good
  // object beside it is still added.
  EXPECT_EQ(omm.Errors, (std::vector<std::string>{"B.TLE: NO EPOCH (7): no MEAN_MOTION"}));
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[1].Catalogue, "987654321");
  std::vector<RequestElementSet> chosen;
  std::string unmatched;
  ASSERT_TRUE(SelectElementSets(sets, {"987654321"}, chosen, unmatched));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].Name, "WIDE");
}

TEST(ElementSets, ChecksumFailureIsSeenAndTheLinesStayAsRead) {
  std::vector<RequestElementSet> sets;
  std::string text = Entry("BROKEN", 7530);
  text[text.find("\r\n2 ") - 1] = text[text.find("\r\n2 ") - 1] == '0' ? '1' : '0';
  ElementSetsFromText(text, "C.TLE", sets);
  ASSERT_EQ(sets.size(), 1u);
  const std::string before = sets[0].Line1.Str();
  EXPECT_TRUE(ChecksumFails(sets[0]));
  EXPECT_EQ(sets[0].Line1.Str(), before);
}

TEST(InputFile, ErrorsCarryTheRunTimeNumber) {
  TempWorkDir dir;
  std::string bytes;
  FileError error;
  EXPECT_FALSE(ReadInputFile((dir.Path() / "missing.obs").string(), bytes, error));
  EXPECT_EQ(error.Code, 2);
  EXPECT_FALSE(ReadInputFile((dir.Path() / "no" / "such.obs").string(), bytes, error));
  EXPECT_EQ(error.Code, 2);  // the host says "no such file" for both
  EXPECT_FALSE(ReadInputFile(dir.Path().string(), bytes, error));
  // A directory exists but cannot be read as a file, so its code differs from that of a missing
  // file.
  EXPECT_EQ(error.Code, 5);
  dir.Write("ok.obs", "line\r\n");
  ASSERT_TRUE(ReadInputFile((dir.Path() / "ok.obs").string(), bytes, error));
  // The bytes come back as stored, with CR LF untouched; splitting into lines is left to
  // TextLines.
  EXPECT_EQ(bytes, "line\r\n");
}

}  // namespace
