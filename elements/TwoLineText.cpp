// Two-line element text from a byte buffer, and the numbers of its columns.
#include "elements/TwoLineText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "elements/ElementFormat.h"
#include "model/TimeCalendar.h"

namespace {

struct TextLine {
  std::string_view Text;
  int Number = 0;  // 1-based
};

std::vector<TextLine> SplitLines(std::string_view bytes) {
  std::size_t ctrlZ = bytes.find('\x1A');
  if (ctrlZ != std::string_view::npos) bytes = bytes.substr(0, ctrlZ);
  std::vector<TextLine> lines;
  std::size_t pos = 0;
  int number = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back(TextLine{bytes.substr(pos, end - pos), ++number});
    pos = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }
bool IsLine1(std::string_view text) { return text.substr(0, 2) == "1 "; }
bool IsLine2(std::string_view text) { return text.substr(0, 2) == "2 "; }

std::string_view TrimBlanks(std::string_view text) {
  std::size_t b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  std::size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// Columns first..first+width-1 (1-based); shorter where the line ends.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t width) {
  if (first > line.size()) return {};
  return line.substr(first - 1, width);
}
char Column(std::string_view line, std::size_t column) { return column <= line.size() ? line[column - 1] : ' '; }

// A real column field; blank reads as 0.
bool RealField(std::string_view field, double& value) {
  field = TrimBlanks(field);
  if (field.empty()) {
    value = 0.0;
    return true;
  }
  if (field[0] == '+') field.remove_prefix(1);
  if (field.empty() || field[0] == '+') return false;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::general);
  return ec == std::errc() && end == field.data() + field.size() && std::isfinite(value);
}

// A whole-number column field with an optional sign; blanks read as zeros.
bool IntegerField(std::string_view field, std::int64_t& value) {
  field = TrimBlanks(field);
  bool negative = false;
  if (!field.empty() && (field[0] == '-' || field[0] == '+')) {
    negative = field[0] == '-';
    field.remove_prefix(1);
  }
  std::int64_t v = 0;
  for (char c : field) {
    if (c == ' ') c = '0';
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = negative ? -v : v;
  return true;
}

// Sign, five digits with the point before them, and a power-of-ten exponent
// (columns 45-52 and 54-61 of line 1).
bool ExponentField(std::string_view field, double& value) {
  char sign = field.empty() ? ' ' : field[0];
  if (sign != ' ' && sign != '+' && sign != '-') return false;
  std::int64_t mantissa = 0, exponent = 0;
  if (!IntegerField(field.substr(1, 5), mantissa) || mantissa < 0 || !IntegerField(field.substr(6, 2), exponent))
    return false;
  value = (sign == '-' ? -1.0 : 1.0) * (static_cast<double>(mantissa) * 1e-5) * std::pow(10.0, static_cast<double>(exponent));
  return true;
}

// Columns 3-7: five digits, or Alpha-5 (a letter for the ten-thousands).
bool CatalogueField(std::string_view field, std::int64_t& value) {
  static constexpr std::string_view Letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";  // 10..33
  if (field.size() != 5) return false;
  std::size_t letter = Letters.find(field[0]);
  if (letter != std::string_view::npos) {
    std::int64_t rest = 0;
    for (char c : field.substr(1))
      if (c < '0' || c > '9') return false;
    IntegerField(field.substr(1), rest);
    value = (static_cast<std::int64_t>(letter) + 10) * 10000 + rest;
    return true;
  }
  return IntegerField(field, value) && value >= 0;
}

std::string_view TrimTrailing(std::string_view text) {
  std::size_t e = text.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : text.substr(0, e + 1);
}

bool LayoutOk(std::string_view line1, std::string_view line2) {
  if (TrimTrailing(line1).size() < 64 || line2.size() < 69 || !IsLine1(line1) || !IsLine2(line2)) return false;
  for (std::size_t c : {9, 33, 44, 53, 62, 64})
    if (Column(line1, c) != ' ') return false;
  for (std::size_t c : {24, 35})
    if (Column(line1, c) != '.') return false;
  for (std::size_t c : {8, 17, 26, 34, 43, 52})
    if (Column(line2, c) != ' ') return false;
  for (std::size_t c : {12, 21, 38, 47})
    if (Column(line2, c) != '.') return false;
  return true;
}

}  // namespace

bool TwoLineNumbers(std::string_view line1, std::string_view line2, MeanElements& numbers) {
  if (!LayoutOk(line1, line2)) return false;
  if (Columns(line1, 3, 5) != Columns(line2, 3, 5)) return false;
  MeanElements n;
  std::int64_t year = 0, ephemeris = 0, elementSet = 0, revolution = 0, eccentricity = 0;
  double day = 0.0;
  if (!CatalogueField(Columns(line1, 3, 5), n.CatalogueNumber)) return false;
  if (!IntegerField(Columns(line1, 19, 2), year) || year < 0 || !RealField(Columns(line1, 21, 12), day)) return false;
  if (!RealField(Columns(line1, 34, 10), n.MeanMotionDot) || !ExponentField(Columns(line1, 45, 8), n.MeanMotionDdot) ||
      !ExponentField(Columns(line1, 54, 8), n.Bstar))
    return false;
  if (!IntegerField(Columns(line1, 63, 1), ephemeris) || !IntegerField(Columns(line1, 65, 4), elementSet))
    return false;
  if (!RealField(Columns(line2, 9, 8), n.Inclination) || !RealField(Columns(line2, 18, 8), n.NodeRightAscension) ||
      !IntegerField(Columns(line2, 27, 7), eccentricity) || eccentricity < 0 ||
      !RealField(Columns(line2, 35, 8), n.PerigeeArgument) || !RealField(Columns(line2, 44, 8), n.MeanAnomaly) ||
      !RealField(Columns(line2, 53, 11), n.MeanMotion) || !IntegerField(Columns(line2, 64, 5), revolution))
    return false;
  n.Classification = Column(line1, 8);
  n.EpochJulian = YearStartJulianDate(ElementEpochYear(static_cast<int>(year))) + day;
  n.Eccentricity = static_cast<double>(eccentricity) * 1e-7;
  n.EphemerisType = static_cast<std::int16_t>(ephemeris);
  n.ElementSetNumber = static_cast<std::int32_t>(elementSet);
  n.RevolutionAtEpoch = revolution;
  numbers = n;
  return true;
}

ElementReadResult ReadTwoLineText(std::string_view bytes, std::string_view sourceName) {
  ElementReadResult result;
  result.Kind = ElementTextKind::TwoLine;
  std::vector<TextLine> lines = SplitLines(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    if (IsLine2(line.Text)) {
      result.Errors.push_back(ElementReadError{"line 2 of a set", line.Number, "no line 1 before it"});
      continue;
    }
    if (!IsLine1(line.Text)) continue;

    std::string_view nameLine;
    int firstLine = line.Number;
    if (i > 0 && !IsBlank(lines[i - 1].Text) && !IsLine1(lines[i - 1].Text) && !IsLine2(lines[i - 1].Text)) {
      nameLine = lines[i - 1].Text;
      if (nameLine.substr(0, 2) == "0 ") nameLine.remove_prefix(2);
      firstLine = lines[i - 1].Number;
    }
    std::string catalogue(Columns(line.Text, 3, 5));
    std::string name(TrimBlanks(nameLine));
    std::string label = (name.empty() ? std::string() : name + " ") + "(" + std::string(TrimBlanks(catalogue)) + ")";
    if (i + 1 >= lines.size() || !IsLine2(lines[i + 1].Text)) {
      result.Errors.push_back(ElementReadError{label, firstLine, "line 1 without a line 2"});
      continue;
    }
    const TextLine& second = lines[i + 1];
    ++i;

    RequestElementSet set;
    set.Line1 = line.Text;
    set.Line2 = second.Text;
    if (!TwoLineNumbers(set.Line1.View(), set.Line2.View(), set.Numbers)) {
      result.Errors.push_back(ElementReadError{label, firstLine, "element lines not in the two-line columns"});
      continue;
    }
    if (name.empty()) {
      name = std::string(TrimBlanks(catalogue));
      std::string padded = name;
      padded.resize(11, ' ');
      set.ReportName = padded;
    } else {
      set.ReportName = nameLine;  // its first 11 characters, as the catalogue keeps them
    }
    set.Name = name;
    set.Catalogue = catalogue;
    set.SourceFile = std::string(sourceName);
    set.FirstLine = firstLine;
    set.FromOmm = false;
    result.Sets.push_back(std::move(set));
  }
  return result;
}
