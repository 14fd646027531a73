#include "console/FilePicker.h"

#include <cstdint>
#include <string>
#include <vector>

#include "console/ConsoleHelpers.h"
#include "host/Console.h"
#include "host/Files.h"
#include "host/Host.h"
#include "host/KeyCodes.h"

namespace {

constexpr std::int16_t PickerCapacity = 48;
constexpr int PromptLine = 24;
constexpr int MessageColumn = 41;
constexpr int MessageLine = 2;

struct PickerEntries {
  FixedText<30> Name[PickerCapacity + 1];  // 1..Count
  std::int16_t Count = 0;
};

// Four columns of 15 cells from line 5, in reading order. Without colours
// on the terminal the highlighted entry gets a background instead.
void DrawEntry(const PickerEntries& entries, std::int16_t k, int colour) {
  GoToXY((k - 1) % 4 * 15 + 1, (k - 1) / 4 + 5);
  TextColour(colour);
  if (colour == Yellow && !ColoursShown()) TextBackground(LightGrey);
  WriteText(entries.Name[k]);
  TextColour(LightGrey);
  TextBackground(Black);
}

[[noreturn]] void ReportNoFiles(std::string_view pattern) {
  GoToXY(MessageColumn, MessageLine);
  TextColour(Yellow);
  WriteText("No ");
  WriteText(pattern);
  WriteLine(" files found!");
  TextColour(LightGrey);
  GoToXY(1, PromptLine);
  ShowCursor();
  EndProgram(0);
}

}  // namespace

void PickFile(std::string_view pattern, std::string_view directory, FixedText<30>& name) {
  FixedText<30> searchPattern(pattern);
  PickerEntries entries;
  std::int16_t selected = 1;

  GoToXY(1, PromptLine);
  WriteText("<Cursor keys to position, CR to select>");

  FixedText<3 + 30 + 30> searchPath(directory);
  searchPath.Append(searchPattern);
  std::vector<std::string> found;
  bool exactFound = false, caseAsideFound = false;
  if (SearchDirectory(searchPath, found) != 0) ReportNoFiles(searchPattern);

  // Matches beyond the capacity are not offered, nor names longer than an
  // entry holds: their cut form would name no file to open.
  for (const std::string& file : found) {
    if (entries.Count == PickerCapacity) break;
    if (file.size() > FixedText<30>::Capacity) continue;
    ++entries.Count;
    entries.Name[entries.Count] = file;
    // Names are opened letter case aside, so the configured one is found so
    // too; of two names that differ only in case, the one written alike.
    if (entries.Name[entries.Count] == name) {
      selected = entries.Count;
      exactFound = true;
    } else if (!exactFound && !caseAsideFound &&
               SameNameCaseAside(entries.Name[entries.Count], name)) {
      selected = entries.Count;
      caseAsideFound = true;
    }
  }
  if (entries.Count == 0) ReportNoFiles(searchPattern);

  for (std::int16_t k = 1; k <= entries.Count; ++k) DrawEntry(entries, k, CurrentTextColour());

  std::uint8_t code = 0;
  do {
    DrawEntry(entries, selected, Yellow);
    code = ReadKey();
    DrawEntry(entries, selected, LightGrey);
    switch (code) {
      case ScanUp:
        selected = LargerOf(1, static_cast<std::int16_t>(selected - 4));
        break;
      case ScanDown:
        selected = SmallerOf(entries.Count, static_cast<std::int16_t>(selected + 4));
        break;
      case ScanLeft:
        selected = LargerOf(1, static_cast<std::int16_t>(selected - 1));
        break;
      case ScanRight:
        selected = SmallerOf(entries.Count, static_cast<std::int16_t>(selected + 1));
        break;
      default:
        break;
    }
  } while (code != KeyEnter);

  DrawEntry(entries, selected, Yellow);
  name = entries.Name[selected];

  FixedText<30> chosenPath(directory);
  chosenPath.Append(name);
  GoToXY(MessageColumn, MessageLine);
  TextColour(Yellow);
  WriteText(chosenPath);
  WriteText(" selected");
  TextColour(LightGrey);

  GoToXY(1, PromptLine);
  ClearToEndOfLine();
  Delay(1000);
}
