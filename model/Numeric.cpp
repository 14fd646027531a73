#include "model/Numeric.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A reader looks at no more than this many characters of a line.
constexpr std::size_t FieldLineLimit = 80;

// Copies the field (1-based first column, width) of the line, cut to its
// first 80 characters, into buffer with every blank turned into a zero.
// Returns the length copied; 0 when the column lies beyond the line's end.
std::size_t CopyField(std::string_view line, int firstColumn, int width,
                      char (&buffer)[FieldLineLimit]) {
  if (line.size() > FieldLineLimit) line = line.substr(0, FieldLineLimit);
  // A first column before column 1, or a width of 0 or less, takes no
  // characters: the field is empty.
  if (firstColumn < 1 || width < 1) return 0;
  std::size_t start = static_cast<std::size_t>(firstColumn) - 1;
  if (start >= line.size()) return 0;
  std::size_t length = line.size() - start;
  if (static_cast<std::size_t>(width) < length) length = static_cast<std::size_t>(width);
  std::memcpy(buffer, line.data() + start, length);
  BlanksToZeros(buffer, length);
  return length;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double PositiveRemainder(double value, double divisor) {
  double quotient = value / divisor;
  // The quotient is truncated toward zero to a 32-bit integer. Callers keep it
  // within that range; beyond it (or for a quotient that is not a number) the
  // same truncation is done in double, which avoids an undefined conversion.
  double wholeQuotient;
  if (quotient > -2147483649.0 && quotient < 2147483648.0)
    wholeQuotient = static_cast<double>(static_cast<std::int32_t>(quotient));
  else
    wholeQuotient = std::trunc(quotient);
  double r = value - wholeQuotient * divisor;
  return r < 0.0 ? r + divisor : r;
}

double ThirdPower(double x) { return (x * x) * x; }

double Power(double base, double exponent) {
  if (base > 0.0) return std::exp(exponent * std::log(base));  // always through ln and exp
  return 0.0;
}

double DegreesToRadians(double degrees) { return (Pi * degrees) / 180.0; }

double RadiansToDegrees(double radians) { return (radians * 180.0) / Pi; }

double InverseSine(double x) {
  // At and beyond +-1 the quotient below divides by zero or takes the root of
  // a negative number; the limit is the natural completion.
  if (x >= 1.0) return HalfPi;
  if (x <= -1.0) return -HalfPi;
  return std::atan(x / std::sqrt(1.0 - x * x));
}

double QuadrantArcTangent(double y, double x) {
  if (x == 0.0) return y > 0.0 ? HalfPi : ThreeHalfPi;
  if (x > 0.0) return std::atan(y / x);
  return std::atan(y / x) + Pi;
}

void SetVectorLength(Vector4& v) { v.magnitude = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }

void BlanksToZeros(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (text[i] == ' ') text[i] = '0';
}

namespace {

// The conversion of IntegerField: false where the field does not read.
bool ConvertIntegerField(std::string_view line, int firstColumn, int width, std::int16_t& result) {
  char buffer[FieldLineLimit];
  std::size_t length = CopyField(line, firstColumn, width, buffer);
  result = 0;
  std::size_t i = 0;
  bool negative = false;
  if (i < length && (buffer[i] == '+' || buffer[i] == '-')) negative = buffer[i++] == '-';
  if (i == length) return false;  // empty, or a sign alone
  std::int32_t value = 0;
  for (; i < length; ++i) {
    if (!IsDigit(buffer[i])) return false;
    value = value * 10 + (buffer[i] - '0');
    // Beyond the 16-bit range the conversion fails like any other.
    if (value > 32768) return false;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int16_t>::max()) return false;
  result = static_cast<std::int16_t>(value);
  return true;
}

}  // namespace

std::int16_t IntegerField(std::string_view line, int firstColumn, int width) {
  std::int16_t value;
  ConvertIntegerField(line, firstColumn, width, value);
  return value;
}

bool IntegerFieldReads(std::string_view line, int firstColumn, int width) {
  std::int16_t value;
  return ConvertIntegerField(line, firstColumn, width, value);
}

double RealField(std::string_view line, int firstColumn, int width) {
  char buffer[FieldLineLimit];
  std::size_t length = CopyField(line, firstColumn, width, buffer);
  if (length == 0) return 0.0;  // the empty field reads as the text "0"

  // [sign] digits [. digits] [(E|e) [sign] digits], filling the whole text;
  // the mantissa needs a digit or the point, the exponent at least one digit.
  std::size_t i = 0;
  bool negative = false;
  if (buffer[i] == '+' || buffer[i] == '-') negative = buffer[i++] == '-';
  std::size_t mantissaStart = i;
  std::size_t mantissaDigits = 0;
  bool point = false;
  for (; i < length; ++i) {
    if (IsDigit(buffer[i])) {
      ++mantissaDigits;
    } else if (buffer[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0 && !point) return 0.0;
  if (i < length) {
    if (buffer[i] != 'E' && buffer[i] != 'e') return 0.0;
    ++i;
    if (i < length && (buffer[i] == '+' || buffer[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    for (; i < length && IsDigit(buffer[i]); ++i) ++exponentDigits;
    if (exponentDigits == 0 || i < length) return 0.0;
  }
  // A mantissa that is a point alone reads as 0, whatever its exponent.
  if (mantissaDigits == 0) return negative ? -0.0 : 0.0;

  // The text now holds only the plain decimal form, which from_chars converts
  // correctly rounded and independent of the locale. It takes no plus sign.
  double value = 0.0;
  auto [end, error] =
      std::from_chars(buffer + mantissaStart, buffer + length, value, std::chars_format::general);
  if (error != std::errc() || end != buffer + length) return 0.0;  // out of range
  return negative ? -value : value;
}
