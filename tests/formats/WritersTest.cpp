// The tabular and text writers on hand-built schedules: CSV read back by an
// RFC 4180 reader, JSON read back through the library, the text form of
// report bytes, and the ISO times and angles both tables share.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "formats/CalendarFormat.h"
#include "formats/CsvFormat.h"
#include "formats/JsonFormat.h"
#include "formats/PassFields.h"
#include "formats/Report.h"
#include "formats/TextFormat.h"
#include "formats/TimeText.h"
#include "model/Numeric.h"

namespace {

// 2026-12-24T00:00Z.
constexpr double Dec24 = 2461398.5;
constexpr double Second = 1.0 / 86400.0;

double Radians(double degrees) { return DegreesToRadians(degrees); }

ScheduleRequest TwoSiteRequest() {
  ScheduleRequest request;
  RequestSite north;
  north.Name = "Royal Obs Greenwich ";
  north.Latitude = Radians(51.5);
  north.Longitude = Radians(359.9);  // west of Greenwich
  north.HeightMetres = 47;
  RequestSite south;
  south.Name = "Comma, \"Quoted\" Site";
  south.Latitude = Radians(-31.25);
  south.Longitude = Radians(149.0);
  south.HeightMetres = 1165;
  request.Sites = {north, south};

  RequestElementSet iss;
  iss.ReportName = "ISS (ZARYA)";
  iss.Name = "ISS (ZARYA)";
  iss.Catalogue = "25544";
  iss.Numbers.EpochJulian = Dec24 - 0.5;
  RequestElementSet odd;
  odd.ReportName = "CAF\x90 SAT";
  odd.Name = "CAF\x90 SAT, \"2\"";  // code page 437 E-acute, a comma and quotes
  odd.Catalogue = "A0001";
  odd.Numbers.EpochJulian = Dec24 - 1.25;
  request.ElementSets = {iss, odd};

  request.WindowStart = Dec24;
  request.WindowStop = Dec24 + 1.0;
  request.MinimumElevation = Radians(10);
  request.MaskAngle = Radians(5);
  request.MinimumDuration = 2.0 / 1440.0;
  return request;
}

ScheduleEntry Pass(std::size_t set, double rise, double riseAzimuthDegrees,
                   double closestElevationDegrees, const char* note) {
  ScheduleEntry entry;
  entry.Pass.ElementSet = set;
  entry.Pass.Rise = {rise, Radians(riseAzimuthDegrees), Radians(5.0)};
  entry.Pass.Closest = {rise + 300 * Second, Radians(180.0), Radians(closestElevationDegrees)};
  entry.Pass.Set = {rise + 600.5 * Second, Radians(270.004), Radians(-0.004)};
  entry.Pass.Note = note;
  return entry;
}

std::vector<SiteSchedule> Schedules() {
  SiteSchedule first;
  first.Site = 0;
  first.Entries.push_back(
      Pass(0, Dec24 + 2.0 / 24 + 37 * 60 * Second + 46.123 * Second, 359.996, 45.678, "   "));
  // Lit from rise into the shadow before set, the sky dark: seen for a while.
  PassVisibility& seen = first.Entries.back().Pass.Visibility;
  seen.RiseLit = seen.ClosestLit = true;
  seen.SunElevation = Radians(-12.3456);
  seen.Visible = true;
  seen.VisibleStart = first.Entries.back().Pass.Rise.Time + 10.0 * Second;
  seen.VisibleEnd = first.Entries.back().Pass.Rise.Time + 400.25 * Second;
  ScheduleEntry message;
  message.IsMessage = true;
  message.Message = "Maximum number of iterations exceeded in Function ZBrent!";
  first.Entries.push_back(message);
  first.Entries.push_back(Pass(1, Dec24 + 0.5, 12.345, 80.0, "NRS"));
  SiteSchedule second;
  second.Site = 1;  // a site without passes
  return {first, second};
}

// RFC 4180 records: quoted fields may hold commas, doubled quotes and line ends.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        field += '"', ++i;
      else if (c == '"')
        quoted = false;
      else
        field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field), field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field), field.clear();
      rows.push_back(row), row.clear();
      ++i;
    } else {
      EXPECT_NE(c, '\n') << "a bare LF ends no CSV record";
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && row.empty()) << "the last record ends with CR LF";
  return rows;
}

TEST(CsvWriter, ReadsBackRowByRow) {
  ScheduleRequest request = TwoSiteRequest();
  std::ostringstream out;
  WriteCsv(request, Schedules(), out);
  auto rows = ReadCsv(out.str());
  ASSERT_EQ(rows.size(), 3u) << out.str();  // header, two passes; the message is no row
  const std::vector<std::string> header = {"site",
                                           "catalogue",
                                           "name",
                                           "rise_time",
                                           "rise_azimuth",
                                           "rise_elevation",
                                           "closest_time",
                                           "closest_azimuth",
                                           "closest_elevation",
                                           "set_time",
                                           "set_azimuth",
                                           "set_elevation",
                                           "duration_s",
                                           "note",
                                           "rise_lit",
                                           "closest_lit",
                                           "set_lit",
                                           "sun_elevation",
                                           "visible_start",
                                           "visible_end",
                                           "visible_start_azimuth",
                                           "visible_start_elevation",
                                           "visible_end_azimuth",
                                           "visible_end_elevation",
                                           "magnitude",
                                           "magnitude_time"};
  EXPECT_EQ(rows[0], header);
  const std::vector<std::string> first = {"Royal Obs Greenwich",
                                          "25544",
                                          "ISS (ZARYA)",
                                          "2026-12-24T02:37:46.123Z",
                                          "0.00",
                                          "5.00",
                                          "2026-12-24T02:42:46.123Z",
                                          "180.00",
                                          "45.68",
                                          "2026-12-24T02:47:46.623Z",
                                          "270.00",
                                          "0.00",
                                          "600.500",
                                          "",
                                          "1",
                                          "1",
                                          "0",
                                          "-12.35",
                                          "2026-12-24T02:37:56.123Z",
                                          "2026-12-24T02:44:26.373Z",
                                          "0.00",
                                          "0.00",
                                          "0.00",
                                          "0.00",
                                          "",
                                          ""};
  EXPECT_EQ(rows[1], first);
  EXPECT_EQ(rows[2][0], "Royal Obs Greenwich");
  EXPECT_EQ(rows[2][1], "A0001");
  EXPECT_EQ(rows[2][2], "CAF\u00c9 SAT, \"2\"");
  EXPECT_EQ(rows[2][3], "2026-12-24T12:00:00.000Z");
  EXPECT_EQ(rows[2][4], "12.35");  // 12.345 degrees, from radians and back
  EXPECT_EQ(rows[2][13], "NRS");
  // Not visible: the flags are 0, the Sun's elevation is still given, no span.
  const std::vector<std::string> unseen = {"0", "0", "0", "0.00", "", "", "", "", "", "", "", ""};
  EXPECT_EQ(std::vector<std::string>(rows[2].begin() + 14, rows[2].end()), unseen);
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
  std::ostringstream out;
  for (const char* field : {"plain", "a,b", "say \"hi\"", "two\r\nlines", ""}) {
    WriteCsvField(field, out);
    out << '|';
  }
  EXPECT_EQ(out.str(), "plain|\"a,b\"|\"say \"\"hi\"\"\"|\"two\r\nlines\"||");
}

TEST(JsonWriter, ReadsBackThroughTheLibrary) {
  ScheduleRequest request = TwoSiteRequest();
  std::ostringstream out;
  WriteJson(request, Schedules(), out);
  nlohmann::json document = nlohmann::json::parse(out.str());

  EXPECT_EQ(document["window"]["start"], "2026-12-24T00:00:00.000Z");
  EXPECT_EQ(document["window"]["stop"], "2026-12-25T00:00:00.000Z");
  EXPECT_EQ(document["conditions"]["min_elevation"], 10);
  EXPECT_EQ(document["conditions"]["mask"], 5);
  EXPECT_EQ(document["conditions"]["min_duration"], 2);
  EXPECT_EQ(document["conditions"]["model"], "sgp");
  ASSERT_EQ(document["element_sets"].size(), 2u);
  EXPECT_EQ(document["element_sets"][0]["name"], "ISS (ZARYA)");
  EXPECT_EQ(document["element_sets"][0]["epoch"], "2026-12-23T12:00:00.000Z");
  EXPECT_EQ(document["element_sets"][1]["catalogue"], "A0001");
  EXPECT_EQ(document["element_sets"][1]["name"], "CAF\u00c9 SAT, \"2\"");

  ASSERT_EQ(document["sites"].size(), 2u);
  const auto& site = document["sites"][0];
  EXPECT_EQ(site["name"], "Royal Obs Greenwich");
  EXPECT_NEAR(site["latitude"].get<double>(), 51.5, 1e-9);
  EXPECT_NEAR(site["longitude"].get<double>(), -0.1, 1e-9);  // east positive, -180..180
  EXPECT_EQ(site["height_m"], 47);
  ASSERT_EQ(site["passes"].size(), 2u);
  const auto& pass = site["passes"][0];
  EXPECT_FALSE(pass.contains("site"));
  EXPECT_EQ(pass["rise_time"], "2026-12-24T02:37:46.123Z");
  EXPECT_EQ(pass["rise_azimuth"].get<double>(), 0.0);
  EXPECT_EQ(pass["closest_elevation"].get<double>(), 45.68);
  EXPECT_EQ(pass["duration_s"].get<double>(), 600.5);
  EXPECT_EQ(pass["note"], "");
  EXPECT_EQ(site["passes"][1]["note"], "NRS");
  EXPECT_EQ(pass["rise_lit"], true);
  EXPECT_EQ(pass["closest_lit"], true);
  EXPECT_EQ(pass["set_lit"], false);
  EXPECT_EQ(pass["sun_elevation"].get<double>(), -12.35);
  EXPECT_EQ(pass["visible_start"], "2026-12-24T02:37:56.123Z");
  EXPECT_EQ(pass["visible_end"], "2026-12-24T02:44:26.373Z");
  const auto& unseen = site["passes"][1];
  EXPECT_TRUE(unseen["rise_lit"].is_boolean());
  EXPECT_EQ(unseen["rise_lit"], false);
  EXPECT_TRUE(unseen["visible_start"].is_null());
  EXPECT_TRUE(unseen["visible_end"].is_null());
  EXPECT_EQ(document["sites"][1]["name"], "Comma, \"Quoted\" Site");
  EXPECT_TRUE(document["sites"][1]["passes"].empty());
  EXPECT_EQ(document["sites"][1]["longitude"].get<double>(), 149.0);
}

TEST(JsonWriter, PassesCarryTheCsvFieldsInTheirOrder) {
  ScheduleRequest request = TwoSiteRequest();
  std::ostringstream csv, json;
  WriteCsv(request, Schedules(), csv);
  WriteJson(request, Schedules(), json);
  auto header = ReadCsv(csv.str()).at(0);
  header.erase(header.begin());  // "site" is the enclosing object
  std::vector<std::string> keys;
  const nlohmann::ordered_json document = nlohmann::ordered_json::parse(json.str());
  for (const auto& item : document["sites"][0]["passes"][0].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, header);
}

TEST(ReportLine, VisMarksAVisiblePassWhoseNoteIsBlank) {
  struct Case {
    const char* Note;
    bool Visible, Mark;
    const char* LastColumn;
  } cases[] = {
      {"   ", true, true, "VIS"},
      {"NRS", true, true, "NRS"},  // the search's note keeps its place
      {"   ", false, true, "   "},
      {"   ", true, false, "   "},  // not asked for: today's line
      {"NRS", false, false, "NRS"},
  };
  for (const Case& c : cases) {
    ScheduledPass pass = Pass(0, Dec24 + 0.25, 10.0, 40.0, c.Note).Pass;
    pass.Visibility.Visible = c.Visible;
    ReportDates dates;
    std::string line = ReportPassLine("ISS (ZARYA)", pass, dates, c.Mark);
    ASSERT_EQ(line.size(), 76u);
    EXPECT_EQ(line.substr(73), c.LastColumn) << c.Note << c.Visible << c.Mark;
  }
}

TEST(IsoTimes, MillisecondsAndCalendarEdges) {
  struct Case {
    double Julian;
    const char* Text;
  } cases[] = {
      {2440587.5, "1970-01-01T00:00:00.000Z"},
      {2451544.5 + 59, "2000-02-29T00:00:00.000Z"},  // a century leap day
      {2488069.5 - 1, "2099-12-31T00:00:00.000Z"},
      {Dec24 - 0.0004 * Second, "2026-12-24T00:00:00.000Z"},  // rounds up across midnight
      {Dec24 - 0.6 / 1000 * Second, "2026-12-23T23:59:59.999Z"},
      {2433282.5, "1950-01-01T00:00:00.000Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(IsoTimeText(c.Julian), c.Text) << c.Julian;
  EXPECT_EQ(IsoTimeText(std::nan("")), "");
  EXPECT_EQ(IsoTimeText(INFINITY), "");
}

TEST(Angles, TwoDecimalsWithTheReportsAzimuthRule) {
  EXPECT_EQ(DegreesTwoDecimals(Radians(359.995), true), 0.0);
  EXPECT_EQ(DegreesTwoDecimals(Radians(359.994), true), 359.99);
  EXPECT_EQ(DegreesTwoDecimals(Radians(359.995), false), 360.0);  // not an azimuth
  EXPECT_EQ(FixedDecimals(DegreesTwoDecimals(Radians(-0.004), false), 2), "0.00");
  EXPECT_EQ(FixedDecimals(-1.5, 2), "-1.50");
}

TEST(TextWriter, ReportBytesInUtf8WithABlankLinePerFormFeed) {
  const std::string report =
      "\xC9\xCD\xBB\r\n"
      "\xBA CAF\x90 \xBA\r\n"
      "\f\xC8\xCD\xBC\r\n"
      "\f";
  std::ostringstream out;
  WriteTextFromReport(report, out);
  EXPECT_EQ(out.str(), "\u2554\u2550\u2557\n\u2551 CAF\u00c9 \u2551\n\n\u255a\u2550\u255d\n\n");
}

}  // namespace

namespace {

double JulianOfUnix(long long seconds) {
  return 2440587.5 + static_cast<double>(seconds) / 86400.0;
}

}  // namespace

TEST(TimeTexts, ZoneClockAcrossAChangeAndBack) {
  OutputZone zone;
  std::string reason;
  ASSERT_TRUE(OutputZone::Find("Europe/Amsterdam", zone, reason)) << reason;
  EXPECT_FALSE(OutputZone::Find("Europe/Atlantis", zone, reason));
  ASSERT_TRUE(OutputZone::Find("Europe/Amsterdam", zone, reason));
  // 2027-03-28T01:00Z: the clocks go from 02:00 CET to 03:00 CEST.
  const long long change = 1806195600;
  const struct {
    long long Unix;
    const char* Iso;
  } cases[] = {
      {change - 1, "2027-03-28T01:59:59.000+01:00"},
      {change, "2027-03-28T03:00:00.000+02:00"},
      {1792890000 - 1, "2026-10-25T02:59:59.000+02:00"},  // back from CEST
      {1792890000, "2026-10-25T02:00:00.000+01:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoTimeText(JulianOfUnix(c.Unix), &zone), c.Iso);
  EXPECT_EQ(IsoTimeText(JulianOfUnix(change)), "2027-03-28T01:00:00.000Z");  // no zone: UTC
  EXPECT_EQ(IsoSecondText(JulianOfUnix(change), &zone), "2027-03-28T03:00:00+02:00");
  EXPECT_EQ(ClockText(JulianOfUnix(change), &zone), "03:00:00");
  // Wall clock to moment: a time that does not occur lands after the change;
  // one that occurs twice is its first.
  const long long wall0230 = 1806201000;  // 2027-03-28T02:30 as if UTC
  EXPECT_EQ(zone.FromWallClock(wall0230), wall0230 - 3600);
  const long long wallBack = 1792895400;  // 2026-10-25T02:30 as if UTC
  EXPECT_EQ(zone.FromWallClock(wallBack), wallBack - 7200);
  // The changes of a window, each with the offsets either side.
  std::vector<ZoneChange> changes = zone.Changes(change - 86400, change + 86400);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].UnixSeconds, change);
  EXPECT_EQ(changes[0].Before.OffsetSeconds, 3600);
  EXPECT_EQ(changes[0].After.OffsetSeconds, 7200);
  EXPECT_TRUE(changes[0].After.Summer);
  EXPECT_EQ(changes[0].After.Abbreviation, "CEST");
  // Offsets as ISO 8601 and iCalendar write them, odd seconds included.
  EXPECT_EQ(OffsetText(0), "Z");
  EXPECT_EQ(OffsetText(-16200), "-04:30");
  EXPECT_EQ(OffsetText(1172), "+00:19:32");
  EXPECT_EQ(CalendarOffsetText(19800), "+0530");
  EXPECT_EQ(CalendarOffsetText(-3600), "-0100");
  EXPECT_EQ(CalendarWallText(JulianOfUnix(change), zone), "20270328T030000");
  EXPECT_EQ(CalendarUtcText(JulianOfUnix(change)), "20270328T010000Z");
  EXPECT_EQ(IsoTimeText(std::nan("")), "");
}

TEST(CalendarTexts, EscapedAndFoldedAt75OctetsNeverInsideACharacter) {
  EXPECT_EQ(CalendarEscape("a;b,c\\d\ne\r\nf\x01g"), "a\\;b\\,c\\\\d\\ne\\nf g");
  // 74 ASCII octets and a two-octet character: the character starts the
  // continuation, which begins with its blank.
  std::string line(74, 'x');
  line += "\xC3\xA9";
  line += std::string(80, 'y');
  const std::string folded = CalendarFold(line);
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t at; (at = folded.find("\r\n", from)) != std::string::npos; from = at + 2)
    pieces.push_back(folded.substr(from, at - from));
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], std::string(74, 'x'));
  EXPECT_EQ(pieces[1].substr(0, 3), " \xC3\xA9");
  for (const std::string& piece : pieces) EXPECT_LE(piece.size(), 75u);
  std::string unfolded;
  for (std::size_t k = 0; k < pieces.size(); ++k) unfolded += k ? pieces[k].substr(1) : pieces[k];
  EXPECT_EQ(unfolded, line);
  EXPECT_EQ(CalendarFold("short"), "short\r\n");
}

namespace {

// The station's fields: after the visibility, three decimals of range, six
// of range rate, one of Doppler from the unrounded rate; a range the model
// did not give is empty (null in JSON); the JSON track point by point, and
// the plan's value where the schedule is a plan.
TEST(StationFields, RangesDopplerTrackAndPlanValue) {
  ScheduleRequest request = TwoSiteRequest();
  request.Ranges = true;
  request.FrequencyHz = 437.0e6;
  request.TrackStepSeconds = 60.0;
  std::vector<SiteSchedule> schedules = Schedules();
  ScheduledPass& pass = schedules[0].Entries[0].Pass;
  pass.Ranges.Rise.RangeKm = 2335.1764;
  pass.Ranges.Rise.RangeRateKmPerS = -5.4683134;
  pass.Ranges.Closest.RangeKm = 1472.3;
  pass.Ranges.Closest.RangeRateKmPerS = 0.0000004;  // rounds to zero, written without a sign
  StationPoint point;
  point.Time = pass.Rise.Time;
  point.Azimuth = Radians(359.996);
  point.Elevation = Radians(5.0);
  point.RangeKm = 2335.1764;
  point.RangeRateKmPerS = -5.4683134;
  pass.Track = {point};
  schedules[0].Planned = true;
  schedules[0].PlanValue = 1200.5;

  std::ostringstream csv;
  WriteCsv(request, schedules, csv);
  auto rows = ReadCsv(csv.str());
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::string> added = {
      "rise_range_km",        "closest_range_km",        "set_range_km",
      "rise_range_rate_km_s", "closest_range_rate_km_s", "set_range_rate_km_s",
      "rise_doppler_hz",      "closest_doppler_hz",      "set_doppler_hz"};
  ASSERT_EQ(rows[0].size(), 35u);
  EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 26, rows[0].end()), added);
  // -437e6 x 4e-7 / c is -0.0006 Hz: one decimal gives zero, without a sign.
  const std::vector<std::string> values = {"2335.176", "1472.300", "",    "-5.468313", "0.000000",
                                           "",         "7971.0",   "0.0", ""};
  EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 26, rows[1].end()), values);

  std::ostringstream json;
  WriteJson(request, schedules, json);
  auto document = nlohmann::json::parse(json.str());
  const auto& first = document["sites"][0];
  EXPECT_EQ(first["plan_value"], 1200.5);
  EXPECT_FALSE(document["sites"][1].contains("plan_value"));
  const auto& passJson = first["passes"][0];
  EXPECT_EQ(passJson["rise_range_km"], 2335.176);
  EXPECT_TRUE(passJson["set_range_km"].is_null());
  EXPECT_EQ(passJson["rise_doppler_hz"], 7971.0);
  ASSERT_EQ(passJson["track"].size(), 1u);
  const auto& track = passJson["track"][0];
  EXPECT_EQ(track["time"], "2026-12-24T02:37:46.123Z");
  EXPECT_EQ(track["azimuth"], 0.0);
  EXPECT_EQ(track["range_rate_km_s"], -5.468313);
  EXPECT_EQ(track["doppler_hz"], 7971.0);

  // Without a frequency no Doppler anywhere; without Ranges the old fields alone.
  request.FrequencyHz = 0.0;
  EXPECT_EQ(PassFields(request).size(), 31u);
  std::ostringstream noDoppler;
  WriteJson(request, schedules, noDoppler);
  EXPECT_FALSE(nlohmann::json::parse(noDoppler.str())["sites"][0]["passes"][0]["track"][0].contains(
      "doppler_hz"));
  request.Ranges = false;
  EXPECT_EQ(PassFields(request).size(), 25u);
}

}  // namespace
