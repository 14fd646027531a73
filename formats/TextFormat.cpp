#include "formats/TextFormat.h"

#include <string>

#include "base/Cp437.h"

void WriteTextFromReport(std::string_view reportBytes, std::ostream& out) {
  std::string text;
  text.reserve(reportBytes.size() + reportBytes.size() / 2);
  AppendTextFromReport(reportBytes, text);
  out << text;
}

void AppendTextFromReport(std::string_view reportBytes, std::string& text) {
  for (std::size_t i = 0; i < reportBytes.size(); ++i) {
    char c = reportBytes[i];
    if (c == '\r') {
      // CR LF becomes LF; a CR alone ends a line too.
      if (i + 1 < reportBytes.size() && reportBytes[i + 1] == '\n') ++i;
      text.push_back('\n');
    } else if (c == '\n' || c == '\f') {
      // The form feed follows the line end of a page's last line: it
      // becomes the blank line between pages.
      text.push_back('\n');
    } else {
      AppendCp437AsUtf8(text, static_cast<std::uint8_t>(c));
    }
  }
}
