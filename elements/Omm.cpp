// OMM readers (CSV, XML, JSON), the recognition of element text, and the
// two-line columns formed from an element set's numbers.
//
// Keywords and their units: CCSDS 502.0-B "Orbit Data Messages", as the
// element services export them. Each layout is first turned into one list of
// keyword texts per object, so every object goes through the same checks.
#include "elements/Omm.h"

#include <csv.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "base/TextLines.h"
#include "elements/ElementFormat.h"
#include "elements/TwoLineText.h"
#include "model/TimeCalendar.h"

namespace {

// One keyword's value as the layout gave it; Bad when it was neither a
// number nor a text (a JSON list, for instance).
struct FieldValue {
  // Blank text counts as an absent keyword, because Find returns null for it.
  std::string Text;
  bool Bad = false;
};
using OmmFields = std::map<std::string, FieldValue>;

// Returns a view into the caller's text, so the result must not outlive that text. A text of
// nothing but blanks gives an empty view.
std::string_view Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n')) ++b;
  while (e > b &&
         (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n'))
    --e;
  return text.substr(b, e - b);
}

// Changes just a to z, so bytes of UTF-8 names pass through as they are and the result does not
// depend on the locale.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A mark left in place would hide the first character from RecogniseElementText and become part of
// the first CSV header name, so that keyword would not be found.
std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

// A decimal real as the services write it ("-.22483E-4", "10.84869164", "+1e-5").
bool ParseReal(std::string_view text, double& value) {
  text = Trim(text);
  // std::from_chars takes a leading minus but no leading plus, so the plus is removed by hand. The
  // check below then refuses a second one, as in "++5".
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] == '+') return false;
  double v = 0.0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  // The whole text has to be used up, so "12abc" fails although its start is a number. from_chars
  // also accepts "inf" and "nan", which isfinite turns away. The caller's value is written only on
  // success.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// A whole number of at most 18 digits, with an optional sign.
bool ParseInteger(std::string_view text, std::int64_t& value) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // 18 digits fit in 64 bits (the limit is about 9.2e18), so the loop below cannot overflow. The
  // sign is already removed and does not count.
  if (text.empty() || text.size() > 18) return false;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = negative ? -v : v;
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month indexes the table directly and must be 1 to 12; ParseEpoch tests the month before it calls
// this.
int DaysInMonth(int year, int month) {
  static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month];
}

// Reads `count` digits at text[pos] into value.
bool Digits(std::string_view text, std::size_t pos, std::size_t count, int& value) {
  // Checking the length first makes it possible for callers to ask for positions past the end and
  // simply get false. After a failure value may hold part of the number.
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// An ISO 8601 UTC time, "2020-10-13T04:52:48.472320" or the day-of-year form
// "2020-287T04:52:48.47"; a final "Z" is allowed. Gives the year and the day
// of the year with its fraction (1.0 = 1 January, 0 h).
bool ParseEpoch(std::string_view text, int& year, double& dayOfYear) {
  // Both forms end up as a day count plus a fraction. 2020-10-13 is 13 plus the 274 days of
  // January to September in a leap year, which is 287, the same day as "2020-287". The time
  // 04:52:48.47232 is 17568.47232 s, or 0.2033388 of a day, so the result is 287.2033388.
  text = Trim(text);
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
  int y = 0, month = 0, day = 0, doy = 0;
  std::size_t pos = 0;
  if (!Digits(text, 0, 4, y) || text.size() < 5 || text[4] != '-') return false;
  // A dash at index 7 marks the calendar form. In the day-of-year form that place holds the third
  // digit of the day, as the last 7 in "2020-287".
  if (text.size() > 8 && text[7] == '-') {
    if (!Digits(text, 5, 2, month) || !Digits(text, 8, 2, day)) return false;
    // The month test has to stand before DaysInMonth, which would otherwise read outside its
    // table.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(y, month)) return false;
    doy = day;
    for (int m = 1; m < month; ++m) doy += DaysInMonth(y, m);
    pos = 10;
  } else {
    if (!Digits(text, 5, 3, doy) || doy < 1 || doy > (IsLeapYear(y) ? 366 : 365)) return false;
    pos = 8;
  }
  double seconds = 0.0;
  // A date without a time is accepted and means 0 h. When a time follows, hours and minutes are
  // required and the seconds may be left out.
  if (pos < text.size()) {
    if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return false;
    int hour = 0, minute = 0;
    if (!Digits(text, pos + 1, 2, hour) || text.size() < pos + 6 || text[pos + 3] != ':' ||
        !Digits(text, pos + 4, 2, minute))
      return false;
    double second = 0.0;
    std::size_t rest = pos + 6;
    if (rest < text.size()) {
      if (text[rest] != ':') return false;
      std::string_view secondText = text.substr(rest + 1);
      // Two digits and then a point or the end are demanded here because ParseReal alone would
      // also take a sign or a single digit.
      if (secondText.size() < 2 || secondText[0] < '0' || secondText[0] > '9' ||
          secondText[1] < '0' || secondText[1] > '9' ||
          (secondText.size() > 2 && secondText[2] != '.'))
        return false;
      if (!ParseReal(secondText, second)) return false;
    }
    // Seconds from 60 up to just below 61 pass so that a leap second can be read: 23:59:60 gives a
    // fraction of exactly 1, which is 0 h of the next day.
    if (hour > 23 || minute > 59 || second >= 61.0) return false;
    seconds = hour * 3600.0 + minute * 60.0 + second;
  }
  // The results are written here at the end, so a text that fails leaves the caller's year and day
  // untouched.
  year = y;
  dayOfYear = doy + seconds / 86400.0;
  return true;
}

// "1998-067A" -> "98067A"; anything else (an analyst's id, nothing) -> "".
std::string DesignatorOfObjectId(std::string_view objectId) {
  objectId = Trim(objectId);
  int year = 0, launch = 0;
  if (objectId.size() < 9 || objectId.size() > 11 || !Digits(objectId, 0, 4, year) ||
      objectId[4] != '-' || !Digits(objectId, 5, 3, launch))
    return {};
  std::string_view piece = objectId.substr(8);
  for (char c : piece)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return {};
  std::string out = std::string(objectId.substr(2, 2)) + std::string(objectId.substr(5, 3));
  return out + UpperAscii(piece);
}

// Control characters of a name (a quoted CSV field may hold a line end)
// would break every line that prints it.
std::string CleanName(std::string_view name) {
  // Trimming comes before the replacement, so control characters other than tab and line ends at
  // either edge become blanks that stay. The cast to unsigned char below keeps UTF-8 bytes, which
  // may be negative as char, from being taken for control characters.
  std::string out(Trim(name));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// The mantissa-and-exponent columns of line 1 (45-52, 54-61): sign, five
// digits with the point before them, exponent sign and digit.
bool FormExponentField(double value, std::string& out, const char* keyword, std::string& reason) {
  // For 0.000022483 the printed form is "2.2483e-05": the digits become 22483 and the exponent -5
  // + 1 = -4, because the point moves in front of the first digit. The field is " 22483-4".
  char sign = value < 0 ? '-' : ' ';
  int digits = 0, exponent = 0;
  if (value != 0.0) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4e", std::fabs(value));  // "d.dddde-XX"
    // Decimal rounding of the printed form, so 0.000022483 gives 22483 exactly.
    digits = (buffer[0] - '0') * 10000 + (buffer[2] - '0') * 1000 + (buffer[3] - '0') * 100 +
             (buffer[4] - '0') * 10 + (buffer[5] - '0');
    // The exponent text starts at index 7, after "d.dddde", and atoi reads its sign as well.
    exponent = std::atoi(buffer + 7) + 1;
    if (exponent < -9) {
      // Below 0.1e-9 the mantissa gives up leading digits instead of the value
      // its exponent: "01235-9" holds 1.235e-11.
      std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(value) * 1e14);
      digits = std::atoi(buffer);
      exponent = digits == 0 ? 0 : -9;
    }
    // The field has one column for the exponent digit, so a larger power cannot be shown and the
    // whole element set is refused.
    if (exponent > 9) {
      reason = std::string(keyword) + " too large for the two-line columns";
      return false;
    }
  }
  // A negative value that rounded down to zero must not keep its minus, which would also count 1
  // in the checksum. Zero is written " 00000-0".
  if (digits == 0) sign = ' ';
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%c%05d%c%d", sign, digits, exponent > 0 ? '+' : '-',
                std::abs(exponent));
  out = buffer;
  return true;
}

// A fixed-point field of exactly `width` characters.
bool FormFixed(double value, int width, int decimals, const char* keyword, std::string& into,
               std::string& reason) {
  char buffer[64];
  // The width given to snprintf is a minimum, so a value too long shows up as a larger n. With
  // width 8 and 4 decimals 51.6443 gives " 51.6443", while 1000 gives nine characters and is
  // refused. Even a text cut by the buffer returns its full length and fails the test.
  int n = std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
  if (n != width) {
    reason = std::string(keyword) + " does not fit the two-line columns";
    return false;
  }
  into += buffer;
  return true;
}

// ---- One object from its keyword texts ----

struct ObjectPlace {
  // A view of the caller's source name; ReadObject copies it into a string for each set it stores.
  std::string_view Source;
  // For CSV the row number with the header as 1, for XML the line where the segment starts, and 0
  // for JSON, where no position is kept.
  int Line = 0;
  int Index = 0;  // 1-based position among the file's objects
};

// Null means absent or blank. A Bad field is still returned, even though its text is empty, so the
// caller can report the wrong type instead of a missing keyword. Keywords are passed in upper
// case, as the readers store them.
const FieldValue* Find(const OmmFields& fields, const char* keyword) {
  auto it = fields.find(keyword);
  if (it == fields.end() || (!it->second.Bad && Trim(it->second.Text).empty())) return nullptr;
  return &it->second;
}

// Reads one keyword as a real; an absent optional one leaves value as it is.
bool RealKeyword(const OmmFields& fields, const char* keyword, bool required, double& value,
                 std::string& reason) {
  const FieldValue* field = Find(fields, keyword);
  if (!field) {
    if (required) reason = std::string("no ") + keyword;
    return !required;
  }
  // A Bad field has no text worth quoting, so the message shows the value only for a text that
  // failed to parse.
  if (field->Bad || !ParseReal(field->Text, value)) {
    reason =
        std::string(keyword) + " is not a number" + (field->Bad ? "" : ": \"" + field->Text + "\"");
    return false;
  }
  return true;
}

// Both limits are inclusive. An optional keyword that is absent returns true and leaves value as
// the caller set it.
bool IntegerKeyword(const OmmFields& fields, const char* keyword, bool required, std::int64_t low,
                    std::int64_t high, std::int64_t& value, std::string& reason) {
  const FieldValue* field = Find(fields, keyword);
  if (!field) {
    if (required) reason = std::string("no ") + keyword;
    return !required;
  }
  std::int64_t v = 0;
  double real = 0.0;
  bool ok = !field->Bad && ParseInteger(field->Text, v);
  // A JSON writer may give a whole number as 5.0.
  if (!ok && !field->Bad && ParseReal(field->Text, real) && real == std::trunc(real) &&
      std::fabs(real) < 1e15) {
    v = static_cast<std::int64_t>(real);
    ok = true;
  }
  if (!ok) {
    reason = std::string(keyword) + " is not a whole number" +
             (field->Bad ? "" : ": \"" + field->Text + "\"");
    return false;
  }
  if (v < low || v > high) {
    reason = std::string(keyword) + " out of range: " + std::to_string(v);
    return false;
  }
  value = v;
  return true;
}

// A keyword that, when given, must have one of the values these elements mean.
bool ExpectedText(const OmmFields& fields, const char* keyword, std::string_view expected,
                  std::string& reason) {
  // An absent keyword passes, since the elements are then taken to mean what this program expects.
  // The given text is compared in upper case, so expected must be written that way.
  const FieldValue* field = Find(fields, keyword);
  if (!field) return true;
  if (!field->Bad && UpperAscii(Trim(field->Text)) == expected) return true;
  reason = std::string(keyword) + " is " + (field->Bad ? "not a text" : "\"" + field->Text + "\"") +
           ", not " + std::string(expected);
  return false;
}

std::string CatalogueText(std::int64_t number) {
  char buffer[24];
  // Number 5 gives "00005" and 270123 stays "270123". This is the readable form for messages and
  // reports; the element lines take the five-column form from CatalogueColumns.
  std::snprintf(buffer, sizeof buffer, number <= 99999 ? "%05lld" : "%lld",
                static_cast<long long>(number));
  return buffer;
}

// Adds exactly one entry to result for each call: a set when every check passes, otherwise an
// error with the first reason found. One bad object therefore does not stop the others in the
// text.
void ReadObject(const OmmFields& fields, const ObjectPlace& place, ElementReadResult& result) {
  std::string name;
  // The name and the label are worked out before any check, so each error can say which object it
  // belongs to, as in "ISS (ZARYA) (25544)". With neither a name nor a number the position in the
  // file stands in.
  if (const FieldValue* f = Find(fields, "OBJECT_NAME"); f && !f->Bad) name = CleanName(f->Text);
  std::string label = name;
  if (const FieldValue* f = Find(fields, "NORAD_CAT_ID"); f && !f->Bad)
    label += (label.empty() ? "" : " ") + std::string("(") + CleanName(f->Text) + ")";
  if (label.empty()) label = "object " + std::to_string(place.Index);

  auto fail = [&](std::string reason) {
    result.Errors.push_back(ElementReadError{label, place.Line, std::move(reason)});
  };

  std::string reason;
  // These four say how the numbers have to be understood. Elements of another theory, centre,
  // frame or time scale could parse well and still give wrong positions, so they are refused
  // before any number is read.
  if (!ExpectedText(fields, "MEAN_ELEMENT_THEORY", "SGP4", reason) ||
      !ExpectedText(fields, "CENTER_NAME", "EARTH", reason) ||
      !ExpectedText(fields, "REF_FRAME", "TEME", reason) ||
      !ExpectedText(fields, "TIME_SYSTEM", "UTC", reason))
    return fail(reason);

  MeanElements n;
  std::int64_t catalogue = 0, elementSet = 0, revolution = 0, ephemeris = 0;
  // The chain stops at the first failure, so reason belongs to the keyword that failed. The upper
  // limit of nine digits also keeps the element set number inside the 32 bits it is cast to below.
  if (!IntegerKeyword(fields, "NORAD_CAT_ID", true, 0, 999999999, catalogue, reason) ||
      !RealKeyword(fields, "MEAN_MOTION", true, n.MeanMotion, reason) ||
      !RealKeyword(fields, "ECCENTRICITY", true, n.Eccentricity, reason) ||
      !RealKeyword(fields, "INCLINATION", true, n.Inclination, reason) ||
      !RealKeyword(fields, "RA_OF_ASC_NODE", true, n.NodeRightAscension, reason) ||
      !RealKeyword(fields, "ARG_OF_PERICENTER", true, n.PerigeeArgument, reason) ||
      !RealKeyword(fields, "MEAN_ANOMALY", true, n.MeanAnomaly, reason) ||
      !RealKeyword(fields, "BSTAR", true, n.Bstar, reason) ||
      !RealKeyword(fields, "MEAN_MOTION_DOT", true, n.MeanMotionDot, reason) ||
      !RealKeyword(fields, "MEAN_MOTION_DDOT", true, n.MeanMotionDdot, reason) ||
      !IntegerKeyword(fields, "ELEMENT_SET_NO", false, 0, 999999999, elementSet, reason) ||
      !IntegerKeyword(fields, "REV_AT_EPOCH", false, 0, 999999999, revolution, reason) ||
      !IntegerKeyword(fields, "EPHEMERIS_TYPE", false, 0, 9, ephemeris, reason))
    return fail(reason);
  if (!(n.MeanMotion > 0.0)) return fail("MEAN_MOTION must be above 0");
  // Below 0 or from 1 upwards the orbit is not a closed ellipse, and the two-line form has no
  // digit before the point for it.
  if (!(n.Eccentricity >= 0.0 && n.Eccentricity < 1.0))
    return fail("ECCENTRICITY must be at least 0 and below 1");
  n.CatalogueNumber = catalogue;
  n.ElementSetNumber = static_cast<std::int32_t>(elementSet);
  n.RevolutionAtEpoch = revolution;
  n.EphemerisType = static_cast<std::int16_t>(ephemeris);

  if (const FieldValue* f = Find(fields, "CLASSIFICATION_TYPE")) {
    std::string_view c = f->Bad ? std::string_view() : Trim(f->Text);
    if (c.size() != 1 || !((c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= 'a' && c[0] <= 'z')))
      return fail("CLASSIFICATION_TYPE is not one letter");
    n.Classification = UpperAscii(c)[0];
  }

  const FieldValue* epochField = Find(fields, "EPOCH");
  if (!epochField) return fail("no EPOCH");
  int year = 0;
  double day = 0.0;
  if (epochField->Bad || !ParseEpoch(epochField->Text, year, day))
    return fail("EPOCH is not an ISO 8601 time: \"" + epochField->Text + "\"");
  n.EpochJulian = YearStartJulianDate(year) + day;

  // An OBJECT_ID that is missing or of another form is no error; the designator stays empty and
  // its columns are filled with blanks.
  std::string designator;
  if (const FieldValue* f = Find(fields, "OBJECT_ID"); f && !f->Bad)
    designator = DesignatorOfObjectId(f->Text);

  RequestElementSet set;
  // The lines are needed as well as the numbers, so an object whose values do not fit the columns
  // is refused as a whole. A catalogue number past 339999 does fit: its columns read "*****",
  // while Catalogue and Numbers keep it in full.
  if (!FormElementLines(n, designator, year, day, set.Line1, set.Line2, reason))
    return fail(reason);
  set.Name = name.empty() ? CatalogueText(catalogue) : name;
  // Name lines are padded with blanks, so the report's columns line up.
  std::string reportName = set.Name.substr(0, 11);
  // "NOAA 15" gets four blanks to reach 11 characters; "ISS (ZARYA)" already has them.
  reportName.resize(11, ' ');
  set.ReportName = reportName;
  set.Catalogue = CatalogueText(catalogue);
  set.SourceFile = std::string(place.Source);
  set.FirstLine = place.Line;
  set.Numbers = n;
  set.FromOmm = true;
  result.Sets.push_back(std::move(set));
}

int LineOfOffset(std::string_view bytes, std::ptrdiff_t offset) {
  if (offset < 0) return 0;
  std::size_t end = std::min(bytes.size(), static_cast<std::size_t>(offset));
  return 1 + static_cast<int>(
                 std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// Drops a namespace prefix, so "ndm:omm" and "omm" are treated alike.
std::string_view LocalName(std::string_view tag) {
  std::size_t colon = tag.find(':');
  return colon == std::string_view::npos ? tag : tag.substr(colon + 1);
}

// The keywords of a segment are the leaves below it (metadata, data,
// meanElements, tleParameters); deeper nesting than those groups holds none.
void CollectXmlFields(const pugi::xml_node& node, OmmFields& fields, int depth = 0) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    bool hasElements = false;
    // An element that contains another element is a group to descend into; one that holds just
    // text is a keyword with its value.
    for (pugi::xml_node inner : child.children())
      hasElements = hasElements || inner.type() == pugi::node_element;
    if (hasElements) {
      // The limit bounds the recursion to nine nested calls however deeply the text is nested.
      // Groups below it are passed over without an error.
      if (depth < 8) CollectXmlFields(child, fields, depth + 1);
      continue;
    }
    std::string key = UpperAscii(LocalName(child.name()));
    // The first occurrence of a keyword in document order is kept and later ones are ignored. In
    // the CSV and JSON readers a later value replaces the earlier one.
    if (!fields.count(key)) fields[key] = FieldValue{child.text().get(), false};
  }
}

// The first element name of an XML text, past its declaration and comments.
std::string_view XmlRootName(std::string_view text) {
  std::size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    std::string_view rest = text.substr(pos + 1);
    if (rest.substr(0, 1) == "?" || rest.substr(0, 1) == "!") {
      std::size_t close = text.find('>', pos);
      // A declaration that is never closed gives an empty name, which RecogniseElementText treats
      // as Unknown.
      if (close == std::string_view::npos) return {};
      pos = close + 1;
      continue;
    }
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '>' && rest[end] != '/' &&
           rest[end] != '\t' && rest[end] != '\r' && rest[end] != '\n')
      ++end;
    return LocalName(rest.substr(0, end));
  }
  return {};
}

// Looks for a line starting "1 " directly followed by one starting "2 ", anywhere in the text, so
// name lines before the pair do not matter. Lengths and checksums are not examined here.
bool HasLinePair(std::string_view text) {
  bool previousWasLine1 = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (previousWasLine1 && line.substr(0, 2) == "2 ") return true;
    previousWasLine1 = line.substr(0, 2) == "1 ";
    pos = end + 1;
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  return false;
}

bool IsCsvHeader(std::string_view text) {
  // Without a line end find_first_of returns npos and the whole text is taken as the first line.
  // The names are searched in upper case, as ReadOmmCsv also compares them.
  std::string_view first = text.substr(0, text.find_first_of("\r\n"));
  if (first.find(',') == std::string_view::npos) return false;
  std::string upper = UpperAscii(first);
  return upper.find("EPOCH") != std::string::npos && upper.find("MEAN_MOTION") != std::string::npos;
}

}  // namespace

std::string_view ElementTextKindName(ElementTextKind kind) {
  switch (kind) {
    case ElementTextKind::TwoLine:
      return "two-line element sets";
    case ElementTextKind::OmmCsv:
      return "OMM CSV";
    case ElementTextKind::OmmXml:
      return "OMM XML";
    case ElementTextKind::OmmJson:
      return "OMM JSON";
    case ElementTextKind::Unknown:
      break;
  }
  return "unknown";
}

// The tests run from the cheapest sign to the broadest: the first character settles XML and JSON,
// the first line CSV, and the search for a line pair goes through the whole text. The answer names
// a layout and does not promise that the content parses.
ElementTextKind RecogniseElementText(std::string_view bytes) {
  std::string_view text = WithoutByteOrderMark(bytes);
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return ElementTextKind::Unknown;
  char c = text[first];
  if (c == '<') {
    std::string_view root = XmlRootName(text.substr(first));
    return (root == "ndm" || root == "omm") ? ElementTextKind::OmmXml : ElementTextKind::Unknown;
  }
  if (c == '[' || c == '{') return ElementTextKind::OmmJson;
  if (IsCsvHeader(text.substr(first))) return ElementTextKind::OmmCsv;
  if (HasLinePair(text)) return ElementTextKind::TwoLine;
  return ElementTextKind::Unknown;
}

std::string DescribeReadError(const ElementReadError& error, std::string_view sourceName) {
  std::string out(sourceName);
  if (error.Line > 0) out += ": line " + std::to_string(error.Line);
  // The reason may quote a value from the file: shown with its control
  // characters escaped, the message is one line that does nothing to a terminal.
  return ControlsEscaped(out + ": " + error.Object + ": " + error.Reason);
}

// Trouble is reported through the Errors of the result. Sets and errors can both be present, so a
// caller has to look at each list.
ElementReadResult ReadElementText(std::string_view bytes, std::string_view sourceName) {
  switch (RecogniseElementText(bytes)) {
    case ElementTextKind::TwoLine:
      return ReadTwoLineText(bytes, sourceName);
    case ElementTextKind::OmmCsv:
      return ReadOmmCsv(bytes, sourceName);
    case ElementTextKind::OmmXml:
      return ReadOmmXml(bytes, sourceName);
    case ElementTextKind::OmmJson:
      return ReadOmmJson(bytes, sourceName);
    case ElementTextKind::Unknown:
      break;
  }
  ElementReadResult result;
  result.Errors.push_back(ElementReadError{"file", 0, "neither element sets nor OMM"});
  return result;
}

// ---- CSV ----

namespace {

// What the two libcsv callbacks share through their data pointer: fields collect in Current until
// the row ends, then move to Rows as one row.
struct CsvRows {
  std::vector<std::vector<std::string>> Rows;
  std::vector<std::string> Current;
};

void CsvField(void* field, std::size_t length, void* data) {
  auto* rows = static_cast<CsvRows*>(data);
  // The length is passed along because libcsv does not end the field with a null character by
  // default. A null field becomes an empty text, so it still takes its place in the row.
  rows->Current.emplace_back(field ? static_cast<const char*>(field) : "", field ? length : 0);
}

void CsvRowEnd(int, void* data) {
  auto* rows = static_cast<CsvRows*>(data);
  rows->Rows.push_back(std::move(rows->Current));
  // A vector that was moved from has no specified content, so it is cleared before the next row
  // begins.
  rows->Current.clear();
}

}  // namespace

ElementReadResult ReadOmmCsv(std::string_view bytes, std::string_view sourceName) {
  ElementReadResult result;
  result.Kind = ElementTextKind::OmmCsv;
  std::string_view text = WithoutByteOrderMark(bytes);

  // libcsv in strict mode: quoting as RFC 4180 has it, and a stray quote is
  // an error instead of a guess at where the field ends.
  csv_parser parser;
  CsvRows rows;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    result.Errors.push_back(ElementReadError{"file", 0, "out of memory"});
    return result;
  }
  std::size_t taken = csv_parse(&parser, text.data(), text.size(), CsvField, CsvRowEnd, &rows);
  // csv_parse stops early at a fault, so fewer bytes taken than given means broken. csv_fini runs
  // only after a full parse; it hands over a last row that has no line end and reports a quote
  // still open.
  bool broken = taken != text.size() || csv_fini(&parser, CsvField, CsvRowEnd, &rows) != 0;
  // The message has to be fetched from the parser before csv_free releases it.
  std::string brokenReason = broken ? csv_strerror(csv_error(&parser)) : "";
  csv_free(&parser);

  if (rows.Rows.empty()) {
    result.Errors.push_back(
        ElementReadError{"file", 1, broken ? "CSV: " + brokenReason : "no header row"});
    return result;
  }
  std::vector<std::string> header;
  // Header names are trimmed and put in upper case to match the keywords Find is asked for, which
  // lets the columns stand in any order.
  for (const std::string& cell : rows.Rows[0]) header.push_back(UpperAscii(Trim(cell)));
  for (std::size_t r = 1; r < rows.Rows.size(); ++r) {
    const auto& row = rows.Rows[r];
    if (std::all_of(row.begin(), row.end(),
                    [](const std::string& cell) { return Trim(cell).empty(); }))
      continue;
    // Row 0 is the header, so the first data row is object 1 at row 2.
    ObjectPlace place{sourceName, static_cast<int>(r + 1), static_cast<int>(r)};
    OmmFields fields;
    // Filled before the field counts are compared, so that the error for an uneven row can still
    // give the object's name. The loop ends at the shorter of the two.
    for (std::size_t i = 0; i < row.size() && i < header.size(); ++i)
      fields[header[i]] = FieldValue{row[i], false};
    // With a missing or extra field it is not known which columns have shifted, so the row is
    // reported and none of its values are used.
    if (row.size() != header.size()) {
      std::string label;
      if (const FieldValue* f = Find(fields, "OBJECT_NAME")) label = CleanName(f->Text);
      if (label.empty()) label = "object " + std::to_string(r);
      result.Errors.push_back(ElementReadError{label, place.Line,
                                               std::to_string(row.size()) +
                                                   " fields where the header has " +
                                                   std::to_string(header.size())});
      continue;
    }
    ReadObject(fields, place, result);
  }
  // The rows finished before the fault have been read as usual and stay in result. With a header
  // and three rows completed, the error names object 4 at row 5.
  if (broken) {
    // Past a quoting fault the row boundaries are unknown, so nothing after it is read.
    int row = static_cast<int>(rows.Rows.size()) + 1;
    result.Errors.push_back(
        ElementReadError{"object " + std::to_string(row - 1), row, "CSV: " + brokenReason});
  }
  return result;
}

// ---- XML ----

ElementReadResult ReadOmmXml(std::string_view bytes, std::string_view sourceName) {
  ElementReadResult result;
  result.Kind = ElementTextKind::OmmXml;
  pugi::xml_document document;
  pugi::xml_parse_result parsed =
      document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
  if (!parsed) {
    result.Errors.push_back(ElementReadError{"file", LineOfOffset(bytes, parsed.offset),
                                             std::string("XML: ") + parsed.description()});
    return result;
  }
  pugi::xml_node root = document.document_element();
  std::vector<pugi::xml_node> messages;
  // A text holds either one message as its root or several wrapped in ndm; both end up in the same
  // list.
  if (LocalName(root.name()) == "omm") {
    messages.push_back(root);
  } else if (LocalName(root.name()) == "ndm") {
    for (pugi::xml_node child : root.children())
      if (child.type() == pugi::node_element && LocalName(child.name()) == "omm")
        messages.push_back(child);
  }
  if (messages.empty()) {
    result.Errors.push_back(ElementReadError{"file", 0, "no <omm> element"});
    return result;
  }
  int index = 0;
  for (const pugi::xml_node& omm : messages) {
    // Each segment is one object with its own metadata and data. Elements outside the segments,
    // such as the message header, are not collected.
    std::vector<pugi::xml_node> segments;
    for (pugi::xml_node body : omm.children())
      if (LocalName(body.name()) == "body")
        for (pugi::xml_node segment : body.children())
          if (LocalName(segment.name()) == "segment") segments.push_back(segment);
    if (segments.empty()) {
      // A message without segments uses up a number too, so the object numbers in later errors
      // still follow the order of the text.
      ++index;
      result.Errors.push_back(ElementReadError{"object " + std::to_string(index),
                                               LineOfOffset(bytes, omm.offset_debug()),
                                               "no <segment> in <omm>"});
      continue;
    }
    for (const pugi::xml_node& segment : segments) {
      OmmFields fields;
      CollectXmlFields(segment, fields);
      ReadObject(fields,
                 ObjectPlace{sourceName, LineOfOffset(bytes, segment.offset_debug()), ++index},
                 result);
    }
  }
  return result;
}

// ---- JSON ----

ElementReadResult ReadOmmJson(std::string_view bytes, std::string_view sourceName) {
  ElementReadResult result;
  result.Kind = ElementTextKind::OmmJson;
  std::string_view text = WithoutByteOrderMark(bytes);
  // The last argument turns exceptions off, so a faulty text comes back as a discarded value,
  // tested below, instead of being thrown.
  nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded()) {
    result.Errors.push_back(ElementReadError{"file", 0, "JSON: not a valid JSON text"});
    return result;
  }
  // The pointers refer into document, which must stay alive and unchanged while they are in use.
  std::vector<const nlohmann::json*> objects;
  if (document.is_array()) {
    for (const auto& item : document) objects.push_back(&item);
  } else {
    objects.push_back(&document);
  }
  int index = 0;
  for (const nlohmann::json* item : objects) {
    ++index;
    if (!item->is_object()) {
      result.Errors.push_back(
          ElementReadError{"object " + std::to_string(index), 0, "not a JSON object"});
      continue;
    }
    OmmFields fields;
    for (const auto& [key, value] : item->items()) {
      FieldValue field;
      // Numbers and texts are both brought to text, so a value written as 15.5 or as "15.5" passes
      // through the same parsing and checks as one from CSV or XML.
      if (value.is_string()) {
        field.Text = value.get<std::string>();
      } else if (value.is_number_integer()) {
        // Signed and unsigned are kept apart because a value above the signed 64-bit range would
        // come out wrong if read as signed.
        field.Text = value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>())
                                                : std::to_string(value.get<std::int64_t>());
      } else if (value.is_number_float()) {
        // The shortest text that reads back as the same double.
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
        field.Text = ec == std::errc() ? std::string(buffer, end) : std::string();
        field.Bad = ec != std::errc();
      } else if (value.is_null()) {
        continue;  // as if absent
      } else {
        // A list, an object or a boolean is marked here and reported when ReadObject asks for that
        // keyword. Under a keyword that is not used it does no harm.
        field.Bad = true;
      }
      fields[UpperAscii(key)] = std::move(field);
    }
    ReadObject(fields, ObjectPlace{sourceName, 0, index}, result);
  }
  return result;
}

// ---- Validation ----

bool ElementTextUsable(std::string_view bytes, std::string& reason) {
  if (RecogniseElementText(bytes) == ElementTextKind::Unknown) {
    reason = "neither element sets nor OMM";
    return false;
  }
  // One readable set is enough; errors in other objects do not make the text unusable. The empty
  // source name has no effect, since the sets are dropped again.
  ElementReadResult read = ReadElementText(bytes, "");
  if (!read.Sets.empty()) return true;
  reason = std::string(ElementTextKindName(read.Kind)) + " without a readable element set";
  // The first error is added as an example of what went wrong, not as a full list.
  if (!read.Errors.empty())
    reason += ": " + read.Errors.front().Object + ": " + read.Errors.front().Reason;
  return false;
}

namespace {

// The fields of one CSV row, quotes counted (a quoted field may hold commas
// and line ends); -1 when a quote is left open.
int CsvFieldCount(std::string_view row) {
  // A doubled quote inside a quoted field switches the state twice and so changes nothing. The row
  // "A, B",1 with its quotes counts as two fields.
  int fields = 1;
  bool quoted = false;
  for (char c : row) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      ++fields;
  }
  return quoted ? -1 : fields;
}

bool CsvComplete(std::string_view bytes) {
  std::vector<std::string_view> lines = TextLines(bytes);
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  if (lines.empty()) return true;
  // The whole text is passed as if it were one row; the count has no meaning here, and just the -1
  // for an open quote is used.
  if (CsvFieldCount(bytes) < 0) return false;  // a quote left open anywhere
  // A last row that ends before its final columns has fewer commas than the header, which shows
  // that the text stops in the middle of it.
  if (CsvFieldCount(lines.back()) != CsvFieldCount(lines.front())) return false;
  // A cut just after a comma leaves the count whole: a last row without its
  // line end that does not read as an object was cut inside its last field.
  if (!bytes.ends_with(lines.back())) return true;
  const int lastLine = static_cast<int>(lines.size());
  // The text is read once more and only errors placed at the last line count. A final number cut
  // down to "-" is caught this way, while a bad object further up does not make the text
  // incomplete.
  for (const ElementReadError& error : ReadOmmCsv(bytes, "").Errors)
    if (error.Line == lastLine) return false;
  return true;
}

}  // namespace

// Answers whether the text reaches its proper end, not whether its objects are good;
// ElementTextUsable decides that. An Unknown text counts as complete here, and reason is written
// only when the answer is false.
bool ElementTextComplete(std::string_view bytes, std::string& reason) {
  bool complete = true;
  switch (RecogniseElementText(bytes)) {
    case ElementTextKind::TwoLine:
      complete = TwoLineTextComplete(bytes);
      break;
    case ElementTextKind::OmmCsv:
      complete = CsvComplete(bytes);
      break;
    case ElementTextKind::OmmXml:
      // A cut XML text leaves elements unclosed, which pugixml reports as a parse error, so a
      // clean parse serves as the test for completeness.
      complete =
          pugi::xml_document().load_buffer(bytes.data(), bytes.size()).status == pugi::status_ok;
      break;
    case ElementTextKind::OmmJson:
      complete = nlohmann::json::accept(bytes);
      break;
    case ElementTextKind::Unknown:
      break;
  }
  if (!complete) reason = "the last entry is cut short";
  return complete;
}

// ---- Two-line columns from numbers ----

FixedText<5> CatalogueColumns(std::int64_t catalogueNumber) {
  static constexpr char Letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";  // 10..33, I and O skipped
  char buffer[16];
  if (catalogueNumber >= 0 && catalogueNumber <= 99999) {
    std::snprintf(buffer, sizeof buffer, "%05d", static_cast<int>(catalogueNumber));
  } else if (catalogueNumber >= 100000 && catalogueNumber <= 339999) {
    // 270123 divided by 10000 is 27, and Letters[17] is T, giving "T0123". The highest number,
    // 339999, uses the last letter and gives "Z9999".
    std::snprintf(buffer, sizeof buffer, "%c%04d", Letters[catalogueNumber / 10000 - 10],
                  static_cast<int>(catalogueNumber % 10000));
  } else {
    return FixedText<5>("*****");
  }
  return FixedText<5>(std::string_view(buffer, 5));
}

int LineChecksum(std::string_view line) {
  int sum = 0;
  // Stopping at 68 characters leaves the checksum column out when a full line is passed. A minus
  // counts 1; letters, points, blanks and plus signs count nothing. The start "1 25544U" adds up
  // to 21, which alone would give 1.
  for (std::size_t i = 0; i < line.size() && i < 68; ++i) {
    if (line[i] >= '0' && line[i] <= '9')
      sum += line[i] - '0';
    else if (line[i] == '-')
      sum += 1;
  }
  return sum % 10;
}

bool FormElementLines(const MeanElements& numbers, std::string_view designator, int epochYear,
                      double epochDay, FixedText<69>& line1, FixedText<69>& line2,
                      std::string& reason) {
  // These hundred years are the ones ElementEpochYear can restore from two digits: 57 to 99 are
  // read as 19xx and 00 to 56 as 20xx.
  if (epochYear < 1957 || epochYear > 2056) {
    reason = "EPOCH year " + std::to_string(epochYear) + " has no two-digit form (1957-2056)";
    return false;
  }
  std::string catalogue(CatalogueColumns(numbers.CatalogueNumber).View());
  char buffer[64];

  // Line 1.
  std::string l1 = "1 " + catalogue;
  l1 += numbers.Classification;
  l1 += ' ';
  std::string id(designator.substr(0, 8));
  // The designator is cut or padded to exactly eight characters, since each later column depends
  // on the length of what stands before it.
  id.resize(8, ' ');
  l1 += id + ' ';
  // Year 2020 and day 287.2033388 give "20287.20333880", the 14 characters of columns 19-32. The
  // zero padding turns day 5.5 into "005.50000000".
  std::snprintf(buffer, sizeof buffer, "%02d%012.8f", epochYear % 100, epochDay);
  if (std::string_view(buffer).size() != 14) {
    reason = "EPOCH does not fit the two-line columns";
    return false;
  }
  l1 += buffer;
  l1 += ' ';
  // Columns 34-43: sign and eight decimals with no digit before the point.
  std::snprintf(buffer, sizeof buffer, "%.8f", std::fabs(numbers.MeanMotionDot));
  // The test is made on the rounded text, so a value just below 1 that rounds up to "1.00000000"
  // is refused as well.
  if (buffer[0] != '0') {
    reason = "MEAN_MOTION_DOT too large for the two-line columns";
    return false;
  }
  // A tiny negative value can print as zero; it then gets a blank instead of a minus. Skipping the
  // leading 0 below turns "0.00002182" into ".00002182", which with the sign fills ten columns.
  bool dotZero = std::string_view(buffer) == "0.00000000";
  l1 += (numbers.MeanMotionDot < 0 && !dotZero) ? '-' : ' ';
  l1 += buffer + 1;
  l1 += ' ';
  std::string field;
  if (!FormExponentField(numbers.MeanMotionDdot, field, "MEAN_MOTION_DDOT", reason)) return false;
  l1 += field;
  l1 += ' ';
  if (!FormExponentField(numbers.Bstar, field, "BSTAR", reason)) return false;
  l1 += field;
  // The modulo keeps the last four digits, so 12345 is written as 2345 while the set's Numbers
  // hold the full value.
  std::snprintf(buffer, sizeof buffer, " %d %4d", numbers.EphemerisType,
                numbers.ElementSetNumber % 10000);
  l1 += buffer;

  // Line 2.
  std::string l2 = "2 " + catalogue + ' ';
  if (!FormFixed(numbers.Inclination, 8, 4, "INCLINATION", l2, reason)) return false;
  l2 += ' ';
  if (!FormFixed(numbers.NodeRightAscension, 8, 4, "RA_OF_ASC_NODE", l2, reason)) return false;
  l2 += ' ';
  // The eccentricity is written as seven digits with the point left out: 0.0001364 becomes
  // "0001364". A value such as 0.99999996 rounds to 10000000 and is refused, although ReadObject
  // accepts it as below 1.
  long long eccentricity = std::llround(numbers.Eccentricity * 1e7);
  if (eccentricity < 0 || eccentricity > 9999999) {
    reason = "ECCENTRICITY does not fit the two-line columns";
    return false;
  }
  std::snprintf(buffer, sizeof buffer, "%07lld ", eccentricity);
  l2 += buffer;
  if (!FormFixed(numbers.PerigeeArgument, 8, 4, "ARG_OF_PERICENTER", l2, reason)) return false;
  l2 += ' ';
  if (!FormFixed(numbers.MeanAnomaly, 8, 4, "MEAN_ANOMALY", l2, reason)) return false;
  l2 += ' ';
  // Eleven characters with eight decimals leave two digits before the point, so 15.49180547 fits
  // exactly and 100 or more is refused.
  if (!FormFixed(numbers.MeanMotion, 11, 8, "MEAN_MOTION", l2, reason)) return false;
  std::snprintf(buffer, sizeof buffer, "%5lld",
                static_cast<long long>(numbers.RevolutionAtEpoch % 100000));
  l2 += buffer;

  // A last guard on the column positions: formatted parts may come out wider than planned, for
  // example an ephemeris type of two digits, and would shift what follows.
  if (l1.size() != 68 || l2.size() != 68) {
    reason = "element values do not fit the two-line columns";
    return false;
  }
  // The checksum becomes column 69 and must be added last, because it covers the 68 columns before
  // it.
  l1 += static_cast<char>('0' + LineChecksum(l1));
  l2 += static_cast<char>('0' + LineChecksum(l2));
  // The caller's lines are set only after both have been completed, so a failure leaves them as
  // they were.
  line1 = l1;
  line2 = l2;
  return true;
}
