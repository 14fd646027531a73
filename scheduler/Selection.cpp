// The satellite selection screen: the catalogue in pages of 54 entries, three
// columns each, with a highlighted cursor entry and a mark per chosen entry.
#include "scheduler/Selection.h"

#include <cstdint>
#include <string>

#include "console/ConsoleHelpers.h"
#include "elements/ElementFormat.h"
#include "host/Host.h"
#include "host/KeyCodes.h"
#include "scheduler/CatalogueState.h"

namespace {

const char* const Prompt = "<Cursor keys to position, CR to toggle selection, [ESC]=Exit>";

// Upper case for the ASCII letters only: other codes, scan codes among them,
// pass unchanged.
std::uint8_t UpperCase(std::uint8_t code) {
  return (code >= 'a' && code <= 'z') ? static_cast<std::uint8_t>(code - 'a' + 'A') : code;
}

// The count right-aligned in two columns, wider when it needs to be.
std::string CountText(int count) {
  std::string text = std::to_string(count);
  if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
  return text;
}

void WriteSelectedCount() {
  GoToXY(49, 1);
  TextColour(Yellow);
  WriteText(CountText(Catalogue.SelectedCount));
  TextColour(LightGrey);
  // Going down from 100 to 99 would leave the third digit behind.
  ClearToEndOfLine();
}

void WritePrompt() {
  GoToXY(1, 24);
  WriteText(Prompt);
}

void TurnPage(int step) {
  Selection.SelectionPage = static_cast<std::int16_t>(Selection.SelectionPage + step);
  ClearScreen();
  DrawSelectionPage();
  WritePrompt();
}

// The cursor after one of the four moves, turning the page where the cursor
// leaves the page's first entry to the left or its 54th to the right.
std::int16_t MoveCursor(std::uint8_t key, std::int16_t cursor) {
  const std::int16_t first = Selection.PageFirstIndex;
  const std::int16_t last = static_cast<std::int16_t>(first + Selection.PageEntryCount);
  const std::int16_t rows = Selection.RowsPerColumn;
  switch (key) {
    case ScanUp:
      return LargerOf(static_cast<std::int16_t>(first + 1), static_cast<std::int16_t>(cursor - 1));
    case ScanDown:
      return SmallerOf(static_cast<std::int16_t>(cursor + 1), last);
    case ScanLeft:
      if (cursor == first + 1 && first > 0) {
        TurnPage(-1);
        return static_cast<std::int16_t>(Selection.PageFirstIndex + SelectionPageSize);
      }
      return LargerOf(static_cast<std::int16_t>(first + 1),
                      static_cast<std::int16_t>(cursor - rows));
    default:  // ScanRight
      if (cursor == first + SelectionPageSize && cursor < Catalogue.CatalogueCount) {
        TurnPage(+1);
        return static_cast<std::int16_t>(Selection.PageFirstIndex + 1);
      }
      return SmallerOf(static_cast<std::int16_t>(cursor + rows), last);
  }
}

}  // namespace

void DrawSelectionPage() {
  GoToXY(1, 1);
  TextColour(Yellow);
  WriteText("Satellites selected for look angle generation:  ");
  WriteText(CountText(Catalogue.SelectedCount));
  WriteText("\r\n");
  WriteLine();
  TextColour(LightGrey);

  const std::string title = " SatNr Name        ElSet \xBA";
  const std::string rule = std::string(25, '\xCD') + "\xBA";
  WriteLine(title + title + title);
  WriteLine(rule + rule + rule);

  Selection.PageFirstIndex = static_cast<std::int16_t>(Selection.SelectionPage * SelectionPageSize);
  Selection.PageEntryCount =
      SmallerOf(static_cast<std::int16_t>(Catalogue.CatalogueCount - Selection.PageFirstIndex),
                static_cast<std::int16_t>(SelectionPageSize));
  Selection.RowsPerColumn = static_cast<std::int16_t>((Selection.PageEntryCount - 1) / 3 + 1);

  for (int n = 1; n <= Selection.PageEntryCount; ++n)
    DrawSelectionRow(static_cast<std::int16_t>(Selection.PageFirstIndex + n), false);
}

void DrawSelectionRow(std::int16_t i, bool highlighted) {
  // Only loaded entries have a row.
  if (i < 1 || i > Catalogue.CatalogueCount) return;
  const int k = i - 1 - Selection.PageFirstIndex;
  GoToXY((k / Selection.RowsPerColumn) * 26 + 2, (k % Selection.RowsPerColumn) + 5);

  const ElementLineText& line1 = Catalogue.EntryLine1[i];
  TextColour(Catalogue.EntryColour[i]);
  TextBackground(highlighted ? Blue : Black);
  WriteText(SatelliteNumberText(line1));
  WriteText(" ");
  WriteText(Catalogue.EntryName[i]);
  WriteText("  ");
  WriteText(ElementSetNumberText(line1));

  TextColour(LightGrey);
  TextBackground(Black);
  WriteText(Catalogue.EntrySelected[i] ? "* \xBA" : "  \xBA");
}

void SelectSatellites() {
  ClearScreen();
  Selection.SelectionPage = 0;
  DrawSelectionPage();

  // Over an empty catalogue there is no entry to highlight or mark; only
  // Esc means anything then.
  const bool anyEntry = Catalogue.CatalogueCount > 0;
  std::int16_t cursor = 1;
  DrawSelectionRow(cursor, true);
  WritePrompt();

  for (;;) {
    GoToXY(63, 24);
    ClearToEndOfLine();

    // The code after an extended-key prefix decides like any other, so the
    // letters H, P, K and M move the cursor too.
    std::uint8_t key = UpperCase(ReadKey());
    if (key == KeyExtended) key = UpperCase(ReadKey());

    if (key == KeyEscape) {
      WriteText("Exiting");
      break;
    }
    if (!anyEntry) continue;

    if (key == ScanUp || key == ScanDown || key == ScanLeft || key == ScanRight) {
      DrawSelectionRow(cursor, false);
      cursor = MoveCursor(key, cursor);
      DrawSelectionRow(cursor, true);
    } else if (key == KeyEnter || key == KeySpace) {
      bool& mark = Catalogue.EntrySelected[cursor];
      mark = !mark;
      Catalogue.SelectedCount =
          static_cast<std::int16_t>(Catalogue.SelectedCount + (mark ? 1 : -1));
      WriteSelectedCount();
      DrawSelectionRow(cursor, false);
      cursor =
          SmallerOf(static_cast<std::int16_t>(cursor + 1),
                    static_cast<std::int16_t>(Selection.PageFirstIndex + Selection.PageEntryCount));
      DrawSelectionRow(cursor, true);
      GoToXY(1, 24);
    }
  }
  Delay(750);
}
