/*
 * Trims text, turns code page 437 bytes into UTF-8 and decodes UTF-8 strictly. The trimmers copy
 * nothing: they return views into the caller's bytes, which must outlive the result. A name is
 * trimmed first and converted after. IsUtf8 steps through a text with Utf8SequenceLength, and its
 * answer decides whether an OMM name is kept as it stands.
 */
#include "formats/TextTools.h"

#include <cstdint>

#include "base/Cp437.h"

std::string_view TrimmedBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string_view TrimmedTrailingBlanks(std::string_view text) {
  std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view TrimmedSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string Cp437TextAsUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendCp437AsUtf8(out, static_cast<std::uint8_t>(c));
  return out;
}

std::string Cp437TextKeepingAscii(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    if (static_cast<unsigned char>(b) < 0x80 && b != '\0') {
      out.push_back(b);
    } else {
      AppendCp437AsUtf8(out, static_cast<std::uint8_t>(b));
    }
  }
  return out;
}

// i must be below text.size(), as the lead byte is read before any length test. codePoint is
// written only on success. E2 82 AC, for example, starts with 2 from the lead, becomes 0x82 and
// then 0x20AC, and returns 3.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i, char32_t& codePoint) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  std::size_t length;
  char32_t c;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 has the right shape but decodes to 0, a
  // value that belongs in one byte.
  if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF)) {
    return 0;
  }
  codePoint = c;
  return length;
}

bool IsUtf8(std::string_view text) {
  char32_t c;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = Utf8SequenceLength(text, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ElementSetName(const RequestElementSet& set) {
  // The cast gives both branches one type, a view into set itself, so no temporary string dies
  // before the conversion.
  return Cp437TextAsUtf8(
      TrimmedBlanks(set.Name.empty() ? set.ReportName.View() : std::string_view(set.Name)));
}

std::string SetNameUtf8(const RequestElementSet& set, std::string_view name) {
  name = TrimmedSpace(name);
  if (set.FromOmm && IsUtf8(name)) return std::string(name);
  return Cp437TextKeepingAscii(name);
}
