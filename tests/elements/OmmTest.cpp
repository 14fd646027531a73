// OMM readers (CSV, XML, JSON), the two-line reader, recognition of the
// layout from content, and the two-line columns formed from numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "elements/ElementFormat.h"
#include "elements/Omm.h"
#include "elements/TwoLineText.h"
#include "model/TimeCalendar.h"
#include "tests/TestSupport.h"

namespace {

std::string Fixture(const std::string& name) {
  return ReadWholeFile(std::string(ZEN_FIXTURES_DIR) + "/omm/" + name);
}

// The sample object's values as its files give them.
MeanElements VanguardNumbers() {
  // Expected values for the sample object, typed in by hand rather than read from a file, so the
  // readers are compared with something none of them produced.
  MeanElements n;
  n.EpochJulian =
      2459135.5 + (4 * 3600 + 52 * 60 + 48.472320) / 86400.0;  // 2020-10-13T04:52:48.472320
  n.MeanMotion = 10.84869164;
  n.Eccentricity = 0.1845686;
  n.Inclination = 34.2443;
  n.NodeRightAscension = 225.5254;
  n.PerigeeArgument = 162.2516;
  n.MeanAnomaly = 205.2356;
  n.Bstar = -0.22483e-4;
  n.MeanMotionDot = -1.6e-7;
  n.MeanMotionDdot = 0.0;
  n.CatalogueNumber = 5;
  n.ElementSetNumber = 999;
  n.RevolutionAtEpoch = 21814;
  n.Classification = 'U';
  n.EphemerisType = 0;
  return n;
}

// The expected text for lines formed from VanguardNumbers(), compared character for character.
// Bstar -0.22483e-4 appears as -22483-4, with the point before the first digit implied, and the
// last character is the checksum.
const char* const VanguardLine1 =
    "1 00005U 58002B   20287.20333880 -.00000016  00000-0 -22483-4 0  9998";
// The last fields run together without blanks: mean motion 10.84869164, revolution 21814, checksum
// 9.
const char* const VanguardLine2 =
    "2 00005  34.2443 225.5254 1845686 162.2516 205.2356 10.84869164218149";

// Tolerances of the two-line columns, in their units: the epoch column holds
// 1e-8 day (under a millisecond), angles 1e-4 degree, the eccentricity 1e-7,
// the mean motion 1e-8 rev/day, the exponent fields five digits.
void ExpectSameWithinColumns(const MeanElements& a, const MeanElements& b) {
  // Near 2.46 million a double steps by about 4.7e-10 day, so the extra 1e-9 leaves room for about
  // two such steps on top of half a column unit.
  const double HalfEpochStep = 0.5e-8 + 1e-9;  // plus the Julian date's own rounding
  EXPECT_NEAR(a.EpochJulian, b.EpochJulian, HalfEpochStep);
  EXPECT_NEAR(a.MeanMotion, b.MeanMotion, 0.5e-8);
  // A value exactly halfway between two columns may round either way.
  EXPECT_NEAR(a.Eccentricity, b.Eccentricity, 0.5e-7 + 1e-15);
  EXPECT_NEAR(a.Inclination, b.Inclination, 0.5e-4);
  EXPECT_NEAR(a.NodeRightAscension, b.NodeRightAscension, 0.5e-4);
  EXPECT_NEAR(a.PerigeeArgument, b.PerigeeArgument, 0.5e-4);
  EXPECT_NEAR(a.MeanAnomaly, b.MeanAnomaly, 0.5e-4);
  EXPECT_NEAR(a.MeanMotionDot, b.MeanMotionDot, 0.5e-8);
  // Five digits of a mantissa from 0.1 to 1: half a step is 5e-5 of the value,
  // and the least step of the columns is 1e-14.
  EXPECT_NEAR(a.MeanMotionDdot, b.MeanMotionDdot, 0.5e-4 * std::fabs(b.MeanMotionDdot) + 0.5e-14);
  // Bstar is held as five digits and an exponent, so its error grows with its size. The relative
  // term covers that, and the fixed term takes over for values so small that the exponent can go
  // no lower.
  EXPECT_NEAR(a.Bstar, b.Bstar, 0.5e-4 * std::fabs(b.Bstar) + 0.5e-14);
  EXPECT_EQ(a.CatalogueNumber, b.CatalogueNumber);
  EXPECT_EQ(a.ElementSetNumber, b.ElementSetNumber);
  EXPECT_EQ(a.RevolutionAtEpoch, b.RevolutionAtEpoch);
  EXPECT_EQ(a.Classification, b.Classification);
  EXPECT_EQ(a.EphemerisType, b.EphemerisType);
}

// For sets read from OMM text, where no column rounding is allowed. The epoch is put together from
// a date and a time, so it may differ by a few of the last binary places (EXPECT_DOUBLE_EQ allows
// four). The other numbers must be the very double that the compiler makes of the same decimal,
// which holds a reader to correctly rounded parsing.
void ExpectExactly(const MeanElements& a, const MeanElements& b) {
  EXPECT_DOUBLE_EQ(a.EpochJulian, b.EpochJulian);
  EXPECT_EQ(a.MeanMotion, b.MeanMotion);
  EXPECT_EQ(a.Eccentricity, b.Eccentricity);
  EXPECT_EQ(a.Inclination, b.Inclination);
  EXPECT_EQ(a.NodeRightAscension, b.NodeRightAscension);
  EXPECT_EQ(a.PerigeeArgument, b.PerigeeArgument);
  EXPECT_EQ(a.MeanAnomaly, b.MeanAnomaly);
  EXPECT_EQ(a.Bstar, b.Bstar);
  EXPECT_EQ(a.MeanMotionDot, b.MeanMotionDot);
  EXPECT_EQ(a.MeanMotionDdot, b.MeanMotionDdot);
  EXPECT_EQ(a.CatalogueNumber, b.CatalogueNumber);
  EXPECT_EQ(a.ElementSetNumber, b.ElementSetNumber);
  EXPECT_EQ(a.RevolutionAtEpoch, b.RevolutionAtEpoch);
  EXPECT_EQ(a.Classification, b.Classification);
  EXPECT_EQ(a.EphemerisType, b.EphemerisType);
}

bool ChecksumsPass(const RequestElementSet& set) {
  ElementLineText line1 = set.Line1;
  return ElementChecksumsOk(line1, set.Line2);
}

const char* const CsvHeader =
    "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_"
    "PERICENTER,"
    "MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,ELEMENT_SET_NO,REV_AT_EPOCH,"
    "BSTAR,"
    "MEAN_MOTION_DOT,MEAN_MOTION_DDOT\r\n";

// A CSV row of the sample's values with the name and catalogue number given.
std::string CsvRow(const std::string& name, const std::string& catalogue,
                   const std::string& meanMotion = "10.84869164") {
  // The fields must stay in the order of CsvHeader. The name goes in as given, so a caller whose
  // name holds a comma, quote or line end has to add the CSV quoting itself. The mean motion is a
  // parameter so that a test can spoil a single value and keep the rest of the row valid.
  return name + ",1958-002B,2020-10-13T04:52:48.472320," + meanMotion +
         ",.1845686,34.2443,225.5254,162.2516,205.2356,0,U," + catalogue +
         ",999,21814,-.22483E-4,-1.6E-7,0\r\n";
}

TEST(RecogniseElementTextTest, FromContentAlone) {
  struct Case {
    std::string Text;
    ElementTextKind Kind;
  };
  // The near misses matter as much as the samples. A byte order mark or an XML comment before the
  // root must not hide a layout, while an XML declaration with a foreign root, an HTML page and a
  // CSV with other column names must not pass for OMM.
  const Case cases[] = {
      {Fixture("sample_omm.csv"), ElementTextKind::OmmCsv},
      {Fixture("sample_omm.xml"), ElementTextKind::OmmXml},
      {Fixture("sample_omm.json"), ElementTextKind::OmmJson},
      {Fixture("sample_omm.tle"), ElementTextKind::TwoLine},
      {"\xEF\xBB\xBF" + Fixture("sample_omm.csv"), ElementTextKind::OmmCsv},
      {"<?xml version=\"1.0\"?>\n<!-- one -->\n<omm id=\"CCSDS_OMM_VERS\"></omm>",
       ElementTextKind::OmmXml},
      {"<!DOCTYPE html>\n<html><body>1 2</body></html>", ElementTextKind::Unknown},
      {"<?xml version=\"1.0\"?><feed/>", ElementTextKind::Unknown},
      {"", ElementTextKind::Unknown},
      {"   \r\n", ElementTextKind::Unknown},
      {"Service unavailable, try later\n", ElementTextKind::Unknown},
      {"name,price\nbread,2\n", ElementTextKind::Unknown},
      {std::string(VanguardLine1) + "\n" + VanguardLine2 + "\n", ElementTextKind::TwoLine},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecogniseElementText(c.Text), c.Kind) << c.Text.substr(0, 60);
}

TEST(OmmReaderTest, SampleInEveryLayoutGivesTheSameSet) {
  for (const char* name : {"sample_omm.csv", "sample_omm.xml", "sample_omm.json"}) {
    SCOPED_TRACE(name);
    ElementReadResult r = ReadElementText(Fixture(name), name);
    ASSERT_EQ(r.Sets.size(), 1u);
    EXPECT_TRUE(r.Errors.empty());
    const RequestElementSet& set = r.Sets[0];
    // One set of expectations serves three layouts, so a difference in how one reader converts a
    // value shows here under the file's name.
    ExpectExactly(set.Numbers, VanguardNumbers());
    EXPECT_EQ(set.Name, "VANGUARD 1");
    // The report name is exactly 11 characters: the 10 of the name are padded with one blank.
    EXPECT_EQ(set.ReportName, "VANGUARD 1 ");
    EXPECT_EQ(set.Catalogue, "00005");
    // OMM files carry no element lines, so these were formed from the numbers. Matching the known
    // lines exactly checks rounding, blanks and checksum at once.
    EXPECT_EQ(set.Line1, VanguardLine1);
    EXPECT_EQ(set.Line2, VanguardLine2);
    EXPECT_EQ(set.SourceFile, name);
    EXPECT_TRUE(set.FromOmm);
    EXPECT_TRUE(ChecksumsPass(set));
  }
  EXPECT_EQ(ReadElementText(Fixture("sample_omm.csv"), "x").Sets[0].FirstLine, 2);
  EXPECT_EQ(ReadElementText(Fixture("sample_omm.xml"), "x").Sets[0].FirstLine, 4);
}

TEST(OmmReaderTest, SameSetAsTwoLinesGivesTheSameNumbers) {
  ElementReadResult lines = ReadElementText(Fixture("sample_omm.tle"), "sample_omm.tle");
  ASSERT_EQ(lines.Sets.size(), 1u);
  EXPECT_FALSE(lines.Sets[0].FromOmm);
  ExpectSameWithinColumns(lines.Sets[0].Numbers, VanguardNumbers());
  EXPECT_EQ(lines.Sets[0].Line1, ReadElementText(Fixture("sample_omm.csv"), "").Sets[0].Line1);

  // A set whose values use every column's digits: formed lines read back
  // within the columns' rounding.
  MeanElements n;
  // The epoch stays 0 while the lines are formed, because FormElementLines takes the year and day
  // as separate arguments. The real value is put in afterwards for the comparison.
  n.EpochJulian = 0;
  n.MeanMotion = 15.4923456789;
  // Exactly halfway between the columns 0006703 and 0006704, the case for which the comparison
  // adds its 1e-15.
  n.Eccentricity = 0.00067035;
  n.Inclination = 51.64163;
  // Rounds up to 360.0000, which is 4e-5 away and within tolerance. Cutting the digits to 359.9999
  // would be 6e-5 off, and wrapping to 0 would be 360 off, so either would fail.
  n.NodeRightAscension = 359.99996;
  n.PerigeeArgument = 0.00004;
  n.MeanAnomaly = 325.02884;
  n.Bstar = 0.000102704;
  n.MeanMotionDot = 0.000167174;
  // The exponent stops at -9, so this is written as -.01235e-9, or -1.235e-11. That is 4.4e-15
  // off: the relative tolerance would allow about 6e-16, and it is the fixed 0.5e-14 that lets it
  // pass.
  n.MeanMotionDdot = -1.23456e-11;
  n.CatalogueNumber = 25544;
  n.ElementSetNumber = 999;
  n.RevolutionAtEpoch = 12345;
  FixedText<69> l1, l2;
  std::string reason;
  ASSERT_TRUE(FormElementLines(n, "98067A", 2026, 356.123456789, l1, l2, reason)) << reason;
  MeanElements back;
  ASSERT_TRUE(TwoLineNumbers(l1.View(), l2.View(), back)) << l1.CStr() << "\n" << l2.CStr();
  // The day of the year is added straight to the year's start, so YearStartJulianDate must give
  // the midnight before 1 January: day 1.0 is 1 January at 0h.
  n.EpochJulian = YearStartJulianDate(2026) + 356.123456789;
  ExpectSameWithinColumns(back, n);
  // Columns 45 to 61 hold two exponent fields of eight characters with a blank between them. The
  // second of the two blanks before 10270 is the place of Bstar's sign, left blank for a positive
  // value.
  EXPECT_EQ(l1.View().substr(44, 17), "-01235-9  10270-3");  // ddot below 0.1e-9: leading zeros
}

TEST(OmmReaderTest, NamesWithCommasQuotesAndLineEnds) {
  // Inside quotes a doubled quote stands for one, and a comma or line end belongs to the field.
  // The row of blank fields and the empty line before PLAIN must be passed over without a set or
  // an error.
  std::string csv = std::string(CsvHeader) + CsvRow("\"ODD, \"\"QUOTED\"\" NAME\"", "5") +
                    CsvRow("\"TWO\r\nLINES\"", "6") + " , ,\r\n\r\n" + CsvRow("PLAIN", "7");
  ElementReadResult r = ReadOmmCsv(csv, "names.csv");
  ASSERT_EQ(r.Sets.size(), 3u);
  EXPECT_TRUE(r.Errors.empty());
  EXPECT_EQ(r.Sets[0].Name, "ODD, \"QUOTED\" NAME");
  // Cut to the report's 11 characters after the quotes are resolved, so the cut falls inside
  // QUOTED.
  EXPECT_EQ(r.Sets[0].ReportName, "ODD, \"QUOTE");
  // The carriage return and the line feed each become a blank, hence two blanks.
  EXPECT_EQ(r.Sets[1].Name, "TWO  LINES");  // no line end reaches a printed line
  EXPECT_EQ(r.Sets[2].Name, "PLAIN");

  std::string json =
      R"([{"OBJECT_NAME": "ODD, \"QUOTED\" NAME", "EPOCH": "2020-10-13T04:52:48.472320",
      "MEAN_MOTION": 10.84869164, "ECCENTRICITY": 0.1845686, "INCLINATION": 34.2443, "RA_OF_ASC_NODE": 225.5254,
      "ARG_OF_PERICENTER": 162.2516, "MEAN_ANOMALY": 205.2356, "NORAD_CAT_ID": 5, "BSTAR": -2.2483e-5,
      "MEAN_MOTION_DOT": -1.6e-7, "MEAN_MOTION_DDOT": 0}])";
  ElementReadResult j = ReadOmmJson(json, "names.json");
  ASSERT_EQ(j.Sets.size(), 1u);
  EXPECT_EQ(j.Sets[0].Name, "ODD, \"QUOTED\" NAME");
  // Keywords left out default as the two-line columns do.
  EXPECT_EQ(j.Sets[0].Numbers.ElementSetNumber, 0);
  EXPECT_EQ(j.Sets[0].Numbers.Classification, 'U');
  // This object has no OBJECT_ID, so the eight designator columns, 10 to 17, stay blank and the
  // following columns keep their places.
  EXPECT_EQ(j.Sets[0].Line1.View().substr(9, 8), "        ");

  std::string xml = Fixture("sample_omm.xml");
  std::string::size_type at = xml.find("VANGUARD 1");
  // The 10 is the length of the text replaced, VANGUARD 1. The entities must come back as plain
  // characters in the name.
  xml.replace(at, 10, "ODD, &quot;QUOTED&quot; &amp; NAME");
  ElementReadResult x = ReadOmmXml(xml, "names.xml");
  ASSERT_EQ(x.Sets.size(), 1u);
  EXPECT_EQ(x.Sets[0].Name, "ODD, \"QUOTED\" & NAME");
}

TEST(OmmReaderTest, CatalogueNumbersOfAnySize) {
  struct Case {
    const char* Given;
    std::int64_t Number;
    const char* Catalogue;
    const char* Columns;
  };
  const Case cases[] = {
      {"5", 5, "00005", "00005"},
      {"99999", 99999, "99999", "99999"},
      {"100000", 100000, "100000", "A0000"},
      {"123456", 123456, "123456", "C3456"},
      {"339999", 339999, "339999", "Z9999"},
      {"340000", 340000, "340000", "*****"},
      {"123456789", 123456789, "123456789", "*****"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Given);
    ElementReadResult r = ReadOmmCsv(std::string(CsvHeader) + CsvRow("SAT", c.Given), "n.csv");
    ASSERT_EQ(r.Sets.size(), 1u);
    const RequestElementSet& set = r.Sets[0];
    EXPECT_EQ(set.Numbers.CatalogueNumber, c.Number);
    EXPECT_EQ(set.Catalogue, c.Catalogue);
    EXPECT_EQ(set.Line1.View().substr(2, 5), c.Columns);
    EXPECT_EQ(set.Line2.View().substr(2, 5), c.Columns);
    // The checksum must hold whatever fills the catalogue columns, be it digits, a letter or
    // asterisks.
    EXPECT_TRUE(ChecksumsPass(set));
    // Alpha-5 reads back as the number; beyond it the lines name no number.
    MeanElements back;
    bool read = TwoLineNumbers(set.Line1.View(), set.Line2.View(), back);
    EXPECT_EQ(read, c.Number <= 339999);
    if (read) {
      EXPECT_EQ(back.CatalogueNumber, c.Number);
    }
  }
  // Nine digits were read above; ten are refused and give no set.
  EXPECT_TRUE(ReadOmmCsv(std::string(CsvHeader) + CsvRow("SAT", "1000000000"), "").Sets.empty());
}

TEST(OmmReaderTest, NumbersGivenAsStrings) {
  // Beyond quoted numbers, this checks an epoch ending in Z, a whole number written as 21814.0,
  // and the keywords for theory, centre, frame and time system with values that the reader
  // accepts.
  std::string json = R"([{"OBJECT_NAME": "VANGUARD 1", "OBJECT_ID": "1958-002B",
      "EPOCH": "2020-10-13T04:52:48.472320Z", "MEAN_MOTION": "10.84869164", "ECCENTRICITY": ".1845686",
      "INCLINATION": "34.2443", "RA_OF_ASC_NODE": "225.5254", "ARG_OF_PERICENTER": "162.2516",
      "MEAN_ANOMALY": "205.2356", "EPHEMERIS_TYPE": "0", "CLASSIFICATION_TYPE": "U", "NORAD_CAT_ID": "5",
      "ELEMENT_SET_NO": "999", "REV_AT_EPOCH": 21814.0, "BSTAR": "-.22483E-4", "MEAN_MOTION_DOT": "-1.6E-7",
      "MEAN_MOTION_DDOT": "0", "MEAN_ELEMENT_THEORY": "SGP4", "CENTER_NAME": "EARTH", "REF_FRAME": "TEME",
      "TIME_SYSTEM": "UTC"}])";
  ElementReadResult r = ReadOmmJson(json, "strings.json");
  // The message looks at the first error only if there is one, so a result with neither sets nor
  // errors still fails cleanly instead of indexing an empty list.
  ASSERT_EQ(r.Sets.size(), 1u) << (r.Errors.empty() ? "" : r.Errors[0].Reason);
  ExpectExactly(r.Sets[0].Numbers, VanguardNumbers());
  EXPECT_EQ(r.Sets[0].Line1, VanguardLine1);
}

TEST(OmmReaderTest, BrokenObjectIsNamedAndTheOthersRead) {
  struct Case {
    std::string Row;
    std::string Object;
    std::string Reason;
  };
  const std::string good = CsvRow("GOOD", "5");
  // Each row has one fault and must give exactly one reason. A mean motion of 100.5 is a valid
  // number but needs three digits before the point, where the columns have two. The year limits
  // come from two digits: 57 to 99 mean 1957 to 1999, and 00 to 56 mean 2000 to 2056. The
  // four-field row ends before its catalogue number, so its object is named without one.
  const Case cases[] = {
      {CsvRow("BROKEN", "99", "abc"), "BROKEN (99)", "MEAN_MOTION is not a number: \"abc\""},
      {CsvRow("BROKEN", "99", ""), "BROKEN (99)", "no MEAN_MOTION"},
      {CsvRow("BROKEN", "99", "-1"), "BROKEN (99)", "MEAN_MOTION must be above 0"},
      {CsvRow("BROKEN", "99", "nan"), "BROKEN (99)", "MEAN_MOTION is not a number: \"nan\""},
      {CsvRow("BROKEN", "99", "100.5"), "BROKEN (99)",
       "MEAN_MOTION does not fit the two-line columns"},
      {CsvRow("BROKEN", "9x"), "BROKEN (9x)", "NORAD_CAT_ID is not a whole number: \"9x\""},
      {"BROKEN,1958-002B,2020-13-01T00:00:00,10.8,.18,34.2,225.5,162.2,205.2,0,U,99,999,21814,0,0,"
       "0\r\n",
       "BROKEN (99)", "EPOCH is not an ISO 8601 time: \"2020-13-01T00:00:00\""},
      {"BROKEN,1958-002B,2057-01-01T00:00:00,10.8,.18,34.2,225.5,162.2,205.2,0,U,99,999,21814,0,0,"
       "0\r\n",
       "BROKEN (99)", "EPOCH year 2057 has no two-digit form (1957-2056)"},
      {"BROKEN,1958-002B,2020-01-01T00:00:00,10.8,1.2,34.2,225.5,162.2,205.2,0,U,99,999,21814,0,0,"
       "0\r\n",
       "BROKEN (99)", "ECCENTRICITY must be at least 0 and below 1"},
      {"BROKEN,1958-002B,2020-01-01T00:00:00,10.8\r\n", "BROKEN",
       "4 fields where the header has 17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Row);
    ElementReadResult r = ReadOmmCsv(std::string(CsvHeader) + good + c.Row + good, "mixed.csv");
    ASSERT_EQ(r.Sets.size(), 2u);
    EXPECT_EQ(r.Sets[1].FirstLine, 4);
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(r.Errors[0].Object, c.Object);
    EXPECT_EQ(r.Errors[0].Line, 3);
    EXPECT_EQ(r.Errors[0].Reason, c.Reason);
  }
  ElementReadError e{"BROKEN (99)", 3, "no MEAN_MOTION"};
  EXPECT_EQ(DescribeReadError(e, "mixed.csv"), "mixed.csv: line 3: BROKEN (99): no MEAN_MOTION");
  e.Line = 0;
  EXPECT_EQ(DescribeReadError(e, "m.json"), "m.json: BROKEN (99): no MEAN_MOTION");
}

TEST(OmmReaderTest, BrokenObjectInXmlAndJson) {
  // XML: two messages in one <ndm>, the second with another theory.
  std::string one = Fixture("sample_omm.xml");
  // Cuts one message out of the sample, from its opening tag to the end of its closing tag; the 6
  // is the length of the latter.
  std::string omm = one.substr(one.find("<omm"), one.find("</omm>") + 6 - one.find("<omm"));
  std::string other = omm;
  // The 26 must equal the length of the text searched for. Including the opening angle bracket of
  // the closing tag pins the match to the whole value SGP4.
  other.replace(other.find("<MEAN_ELEMENT_THEORY>SGP4<"), 26, "<MEAN_ELEMENT_THEORY>SGP4-XP<");
  other.replace(other.find("VANGUARD 1"), 10, "OTHER");
  std::string xml =
      "<?xml version=\"1.0\"?>\n<ndm>\n" + omm + "\n" + other + "\n" + omm + "\n</ndm>\n";
  ElementReadResult x = ReadOmmXml(xml, "two.xml");
  EXPECT_EQ(x.Sets.size(), 2u);
  ASSERT_EQ(x.Errors.size(), 1u);
  EXPECT_EQ(x.Errors[0].Object, "OTHER (5)");
  EXPECT_EQ(x.Errors[0].Line, 6);  // the line of its <segment>
  EXPECT_EQ(x.Errors[0].Reason, "MEAN_ELEMENT_THEORY is \"SGP4-XP\", not SGP4");

  std::string json = Fixture("sample_omm.json");
  // Taking the first opening and the last closing brace gives the whole object, provided the
  // sample holds just one.
  std::string object = json.substr(json.find('{'), json.rfind('}') + 1 - json.find('{'));
  std::string bad = object;
  bad.replace(bad.find("\"INCLINATION\": 34.2443"), 22, "\"INCLINATION\": [34.2443]");
  ElementReadResult j =
      ReadOmmJson("[" + object + ", 7, " + bad + ", " + object + "]", "four.json");
  EXPECT_EQ(j.Sets.size(), 2u);
  ASSERT_EQ(j.Errors.size(), 2u);
  // An element that is no object has no name to report, so its place in the array, counted from 1,
  // identifies it. The broken object further on still gives its name and number.
  EXPECT_EQ(j.Errors[0].Object, "object 2");
  EXPECT_EQ(j.Errors[0].Reason, "not a JSON object");
  EXPECT_EQ(j.Errors[1].Object, "VANGUARD 1 (5)");
  EXPECT_EQ(j.Errors[1].Reason, "INCLINATION is not a number");
}

TEST(OmmReaderTest, WholeFileFaults) {
  // A stray quote breaks the framing: the rows before it stand, nothing after.
  std::string csv = std::string(CsvHeader) + CsvRow("GOOD", "5") + CsvRow("BAD \"QUOTE\"", "6") +
                    CsvRow("LATER", "7");
  ElementReadResult r = ReadOmmCsv(csv, "q.csv");
  EXPECT_EQ(r.Sets.size(), 1u);
  ASSERT_EQ(r.Errors.size(), 1u);
  EXPECT_EQ(r.Errors[0].Line, 3);
  EXPECT_EQ(r.Errors[0].Reason.substr(0, 5), "CSV: ");

  struct Case {
    std::string Text;
    std::string Reason;
  };
  const Case cases[] = {
      {"<ndm><omm><body>", "XML: "},
      {"<ndm><other/></ndm>", "no <omm> element"},
      {"[{\"OBJECT_NAME\": ", "JSON: not a valid JSON text"},
      {"Service unavailable\n", "neither element sets nor OMM"},
  };
  for (const Case& c : cases) {
    ElementReadResult f = ReadElementText(c.Text, "f");
    EXPECT_TRUE(f.Sets.empty());
    ASSERT_EQ(f.Errors.size(), 1u) << c.Text;
    // Compares just the start of the reason, so the parser's own wording after the prefix may
    // change without breaking the test.
    EXPECT_EQ(f.Errors[0].Reason.substr(0, c.Reason.size()), c.Reason) << c.Text;
  }
}

TEST(OmmReaderTest, EpochForms) {
  struct Case {
    const char* Epoch;
    double Day;
  };  // 2020: day of year with its fraction
  // Calendar and day-of-year dates must agree: in the leap year 2020, January to September have
  // 274 days, so 13 October is day 287. A date alone means midnight, and the seconds may be left
  // out, so 12:00 on 1 January is day 1.5.
  const Case cases[] = {
      {"2020-10-13T04:52:48.472320", 287 + 17568.47232 / 86400},
      {"2020-287T04:52:48.472320", 287 + 17568.47232 / 86400},
      {"2020-02-29T00:00:00", 60},
      {"2020-12-31T23:59:59.999", 366 + 86399.999 / 86400},
      {"2020-01-01", 1},
      {"2020-01-01T12:00", 1.5},
  };
  for (const Case& c : cases) {
    std::string row = std::string("SAT,1958-002B,") + c.Epoch +
                      ",10.8,.18,34.2,225.5,162.2,205.2,0,U,5,999,1,0,0,0\r\n";
    ElementReadResult r = ReadOmmCsv(std::string(CsvHeader) + row, "e.csv");
    ASSERT_EQ(r.Sets.size(), 1u) << c.Epoch;
    EXPECT_NEAR(r.Sets[0].Numbers.EpochJulian, 2458848.5 + c.Day, 1e-9)
        << c.Epoch;  // 2458848.5: 2020 January 0.0
  }
  // In turn: 29 February in a common year, hour 24, an offset from UTC, and a date with slashes.
  // Each is refused outright, not shifted to a nearby valid time.
  for (const char* bad :
       {"2019-02-29T00:00:00", "2020-10-13T24:00:00", "2020-10-13T04:52:48+02:00", "13/10/2020"}) {
    std::string row = std::string("SAT,1958-002B,") + bad +
                      ",10.8,.18,34.2,225.5,162.2,205.2,0,U,5,999,1,0,0,0\r\n";
    EXPECT_TRUE(ReadOmmCsv(std::string(CsvHeader) + row, "e.csv").Sets.empty()) << bad;
  }
}

TEST(TwoLineReaderTest, EntriesWithAndWithoutNameLines) {
  std::string iss1 = "1 25544U 98067A   26356.50000000  .00016717  00000-0  10270-3 0  9992";
  std::string iss2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50000000    00";
  std::string text = "Header of a master file\r\n\r\n" + std::string("0 ISS (ZARYA)\r") + iss1 +
                     "\r" + iss2 + "\n" + VanguardLine1 + "\n" + VanguardLine2 +
                     "\nTRUNCATED     \n" + iss1 + "\n" + "VANGUARD 1              \n" +
                     VanguardLine1 + "    extra columns\n" + VanguardLine2 + "\n\x1A" +
                     "VANGUARD 1\n" + VanguardLine1 + "\n" + VanguardLine2 + "\n";
  ElementReadResult r = ReadTwoLineText(text, "mix.tle");
  ASSERT_EQ(r.Sets.size(), 3u);
  EXPECT_EQ(r.Sets[0].Name, "ISS (ZARYA)");
  EXPECT_EQ(r.Sets[0].ReportName, "ISS (ZARYA)");
  EXPECT_EQ(r.Sets[0].FirstLine, 3);
  EXPECT_EQ(r.Sets[0].Catalogue, "25544");
  EXPECT_EQ(r.Sets[0].Numbers.CatalogueNumber, 25544);
  EXPECT_EQ(r.Sets[1].Name, "00005");  // no name line: the catalogue number stands in
  EXPECT_EQ(r.Sets[1].ReportName, "00005      ");
  EXPECT_EQ(r.Sets[1].FirstLine, 6);
  EXPECT_EQ(r.Sets[2].Name, "VANGUARD 1");
  EXPECT_EQ(r.Sets[2].ReportName, "VANGUARD 1 ");
  EXPECT_EQ(r.Sets[2].Line1, VanguardLine1);  // columns past 69 are dropped
  EXPECT_EQ(r.Sets[2].SourceFile, "mix.tle");
  ExpectSameWithinColumns(r.Sets[2].Numbers, VanguardNumbers());
  ASSERT_EQ(r.Errors.size(), 1u);
  EXPECT_EQ(r.Errors[0].Object, "TRUNCATED (25544)");
  EXPECT_EQ(r.Errors[0].Line, 8);
  EXPECT_EQ(r.Errors[0].Reason, "line 1 without a line 2");
}

TEST(TwoLineReaderTest, LinesOutsideTheLayoutAreNamed) {
  std::string bad2 = VanguardLine2;
  // Neither a point nor a comma adds to the checksum, so this line's checksum still holds and it
  // is the layout that must give the fault away.
  bad2[37] = ',';  // the point of the argument of perigee
  std::string other2 = VanguardLine2;
  other2[6] = '6';  // another satellite's line 2
  std::string text = std::string("A\n") + VanguardLine1 + "\n" + bad2 + "\nB\n" + VanguardLine1 +
                     "\n" + other2 + "\nC\n" + VanguardLine1 + "\n" + VanguardLine2 + "\n";
  ElementReadResult r = ReadTwoLineText(text, "bad.tle");
  ASSERT_EQ(r.Sets.size(), 1u);
  EXPECT_EQ(r.Sets[0].Name, "C");
  ASSERT_EQ(r.Errors.size(), 2u);
  EXPECT_EQ(r.Errors[0].Object, "A (00005)");
  EXPECT_EQ(r.Errors[1].Object, "B (00005)");
  EXPECT_EQ(r.Errors[1].Line, 4);
}

TEST(ElementTextUsableTest, FetchedBodiesAreChecked) {
  struct Case {
    std::string Body;
    bool Usable;
    std::string Reason;
  };
  // A recognised layout is not enough: a header alone or an empty array holds no set and is
  // refused. If an object failed to read, its error is added to the reason, without a file name or
  // line number.
  const Case cases[] = {
      {Fixture("sample_omm.tle"), true, ""},
      {Fixture("sample_omm.csv"), true, ""},
      {Fixture("sample_omm.xml"), true, ""},
      {Fixture("sample_omm.json"), true, ""},
      {"<!DOCTYPE html><html><body>Sign in</body></html>", false, "neither element sets nor OMM"},
      {"", false, "neither element sets nor OMM"},
      {CsvHeader, false, "OMM CSV without a readable element set"},
      {"[]", false, "OMM JSON without a readable element set"},
      {std::string(CsvHeader) + CsvRow("BROKEN", "99", "x"), false,
       "OMM CSV without a readable element set: BROKEN (99): MEAN_MOTION is not a number: \"x\""},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_EQ(ElementTextUsable(c.Body, reason), c.Usable) << c.Body.substr(0, 40);
    EXPECT_EQ(reason, c.Reason);
  }
}

TEST(ElementTextCompleteTest, ABodyCutAnywhereInItsLastCsvRowIsNotWhole) {
  const std::string whole = std::string(CsvHeader) + CsvRow("A", "5") + CsvRow("B", "6");
  // Takes off the carriage return and line feed, so that the cuts below are counted from the final
  // 0 of the row.
  const std::string last = whole.substr(0, whole.size() - 2);  // no line end after B's row
  struct Case {
    std::string Body;
    bool Complete;
  };
  // Dropping that final 0 leaves the row with its 17 fields but the last one empty, so counting
  // commas would not reveal the cut.
  const Case cases[] = {
      {whole, true},
      {last, true},                                 // a readable row needs no line end
      {last.substr(0, last.size() - 1), false},     // cut just after the last comma
      {last.substr(0, last.size() - 10), false},    // a field short
      {whole.substr(0, whole.size() - 40), false},  // fields short
      {whole + "\"C", false},                       // a quote left open
  };
  for (const Case& c : cases) {
    std::string reason;
    // The last 30 characters show where the cut fell. Every body here is longer than that; a
    // shorter one would make the start position wrap round and substr throw.
    EXPECT_EQ(ElementTextComplete(c.Body, reason), c.Complete) << c.Body.substr(c.Body.size() - 30);
    EXPECT_EQ(reason, c.Complete ? "" : "the last entry is cut short");
  }
}

TEST(FormElementLinesTest, ColumnFields) {
  struct Case {
    double Bstar;
    const char* Columns;
  };  // columns 54-61
  // The value is a sign, five digits after an implied point, and a signed exponent. 0.000999995 is
  // .999995e-3, which rounds to 1.00000 and so becomes .10000e-2. 1.5e-11 lies below the least
  // exponent, -9, and is written .01500e-9. 4e-15 would be .000004e-9, which rounds to nothing and
  // takes the same form as zero.
  const Case cases[] =
      {
          {0.0, " 00000-0"},         {-0.22483e-4, "-22483-4"},
          {0.000999995, " 10000-2"},  // rounding carries into the exponent
          {0.5, " 50000-0"},         {1.5e-11, " 01500-9"},
          {4e-15, " 00000-0"},       {2.5, " 25000+1"},
      };
  for (const Case& c : cases) {
    MeanElements n = VanguardNumbers();
    n.Bstar = c.Bstar;
    FixedText<69> l1, l2;
    std::string reason;
    ASSERT_TRUE(FormElementLines(n, "58002B", 2020, 287.2, l1, l2, reason)) << reason;
    EXPECT_EQ(l1.View().substr(53, 8), c.Columns) << c.Bstar;
    EXPECT_EQ(l1[68] - '0', LineChecksum(l1.View()));
  }
  MeanElements n = VanguardNumbers();
  // Counters too long for their columns keep their last digits: 12345 becomes 2345 in four columns
  // and 1234567 becomes 34567 in five.
  n.ElementSetNumber = 12345;
  n.RevolutionAtEpoch = 1234567;
  FixedText<69> l1, l2;
  std::string reason;
  ASSERT_TRUE(FormElementLines(n, "", 1957, 1.0, l1, l2, reason)) << reason;
  // Nine blanks come first: eight for the empty designator and one that separates it from the
  // epoch. Then come year 57 and day 001, 1957 being the earliest year that two digits can name.
  EXPECT_EQ(l1.View().substr(9, 23), "         57001.00000000");
  EXPECT_EQ(l1.View().substr(64, 4), "2345");
  EXPECT_EQ(l2.View().substr(63, 5), "34567");
  // This column has no digit before the point, so 1.0 cannot be written. Unlike the counters, it
  // is refused with a reason rather than shortened, which would give a different motion.
  n.MeanMotionDot = 1.0;
  EXPECT_FALSE(FormElementLines(n, "", 2020, 1.0, l1, l2, reason));
  EXPECT_EQ(reason, "MEAN_MOTION_DOT too large for the two-line columns");
}

}  // namespace
