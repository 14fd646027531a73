/*
 * Cuts text held in memory into lines without copying it, and blanks or spells out control bytes,
 * with no state kept between calls.
 */
#include "base/TextLines.h"

// With no Ctrl-Z, find gives npos and substr keeps the whole text.
std::string_view BeforeCtrlZ(std::string_view bytes) { return bytes.substr(0, bytes.find('\x1A')); }

// The lines are views into the caller's bytes, which must outlive them.
std::vector<std::string_view> TextLines(std::string_view bytes) {
  bytes = BeforeCtrlZ(bytes);
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t at = bytes.find_first_of("\r\n", from);
    if (at == std::string_view::npos) {
      lines.push_back(bytes.substr(from));
      break;
    }
    lines.push_back(bytes.substr(from, at - from));
    // Steps over CR LF as one end: "a\r\n\nb" gives "a", an empty line and "b".
    from = at + ((bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

void BlankControls(std::string& text) {
  for (char& c : text)
    if (IsControlByte(static_cast<unsigned char>(c))) c = ' ';
}

std::string ControlsBlanked(std::string_view text) {
  std::string out(text);
  BlankControls(out);
  return out;
}

std::string ControlsEscaped(std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (IsControlByte(byte)) {
      out += "\\x";
      // High half first: 1Bh gives 1, then b.
      out += Hex[byte >> 4];
      out += Hex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}
