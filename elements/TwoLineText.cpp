// Two-line element text from a byte buffer, and the numbers of its columns.
#include "elements/TwoLineText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "base/TextLines.h"
#include "elements/ElementFormat.h"
#include "elements/ElementNumbers.h"
#include "model/TimeCalendar.h"

namespace {

struct TextLine {
  std::string_view Text;
  int Number = 0;  // 1-based
};

std::vector<TextLine> SplitLines(std::string_view bytes) {
  std::vector<TextLine> lines;
  int number = 0;
  for (std::string_view text : TextLines(bytes)) lines.push_back(TextLine{text, ++number});
  return lines;
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}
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
  // substr shortens a width that runs past the end but throws for a start beyond it, so such a
  // start gives an empty view. First 3 with width 5 reads indexes 2 to 6.
  if (first > line.size()) return {};
  return line.substr(first - 1, width);
}

}  // namespace

bool TwoLineNumbers(std::string_view line1, std::string_view line2, MeanElements& numbers) {
  return MeanElementsFromLines(line1, line2, numbers);
}

ElementReadResult ReadTwoLineText(std::string_view bytes, std::string_view sourceName) {
  ElementReadResult result;
  result.Kind = ElementTextKind::TwoLine;
  std::vector<TextLine> lines = SplitLines(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    if (IsLine2(line.Text)) {
      result.Errors.push_back(
          ElementReadError{"line 2 of a set", line.Number, "no line 1 before it"});
      continue;
    }
    if (!IsLine1(line.Text)) continue;

    std::string nameLine;
    int firstLine = line.Number;
    if (i > 0 && !IsBlank(lines[i - 1].Text) && !IsLine1(lines[i - 1].Text) &&
        !IsLine2(lines[i - 1].Text)) {
      std::string_view text = lines[i - 1].Text;
      if (text.substr(0, 2) == "0 ") text.remove_prefix(2);
      // Control characters would act on the terminal wherever the name is
      // printed; they read as blanks, as in OMM names.
      nameLine = ControlsBlanked(text);
      firstLine = lines[i - 1].Number;
    }
    std::string catalogue(Columns(line.Text, 3, 5));
    std::string name(TrimBlanks(nameLine));
    std::string label = (name.empty() ? std::string() : name + " ") + "(" +
                        std::string(TrimBlanks(catalogue)) + ")";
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
      result.Errors.push_back(
          ElementReadError{label, firstLine, "element lines not in the two-line columns"});
      continue;
    }
    // A name line holding only "0 " also ends up here, with firstLine still at that line. The
    // catalogue text is at most five characters, so the resize pads and never cuts.
    if (name.empty()) {
      name = std::string(TrimBlanks(catalogue));
      std::string padded = name;
      padded.resize(11, ' ');
      set.ReportName = padded;
    } else {
      set.ReportName = nameLine;  // its first 11 characters, as the catalogue keeps them
      while (set.ReportName.Size() < 11) set.ReportName.Append(' ');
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
