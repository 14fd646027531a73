// The "Select Satellite Database" screen: the element file is chosen and read
// into the satellite catalogue, each entry coloured by the age of its epoch.
#include "elements/Catalogue.h"

#include <string>
#include <string_view>

#include "base/TextLines.h"
#include "console/FilePicker.h"
#include "elements/CatalogueState.h"
#include "elements/ElementFormat.h"
#include "elements/Launcher.h"
#include "host/Host.h"
#include "model/Sgp.h"

namespace {

// Wide enough to judge a whole line blank, far beyond the 69 characters kept.
constexpr std::size_t RawLineCapacity = 256;

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Reads the next line into `into`, keeping what it can hold; true when the
// line holds nothing but blanks (or nothing at all, as at the end of the file).
template <std::size_t N>
bool ReadLineNotingBlank(TextFile& file, FixedText<N>& into) {
  char buffer[RawLineCapacity];
  std::string_view line(buffer, ReadLineRaw(file, buffer, sizeof buffer));
  into.Assign(line);
  return IsBlank(line);
}

bool RestOfFileIsBlank(TextFile& file) {
  char buffer[RawLineCapacity];
  while (!TextEof(file)) {
    if (!IsBlank(std::string_view(buffer, ReadLineRaw(file, buffer, sizeof buffer)))) return false;
  }
  return true;
}

void ClearEntry(int i) {
  Catalogue.EntryName[i].Clear();
  Catalogue.EntryLine1[i].Clear();
  Catalogue.EntryLine2[i].Clear();
  Catalogue.EntryColour[i] = 0;
}

void WriteInputtingBox() {
  static const std::string lines[] = {
      "\xC9" + std::string(21, '\xCD') + "\xBB",
      "\xBA Inputting from disk \xBA",
      "\xC8" + std::string(21, '\xCD') + "\xBC",
  };
  GoToXY(1, 22);
  for (const auto& line : lines) {
    ClearToEndOfLine();
    WriteLine(line);
  }
}

}  // namespace

void WriteCatalogueTitle() {
  WriteLine("\xC9" + std::string(27, '\xCD') + "\xBB");
  WriteLine("\xBA Select Satellite Database \xBA");
  WriteLine("\xC8" + std::string(27, '\xCD') + "\xBC");
}

void LoadCatalogue(std::string_view directory, FixedText<30>& elementFileName) {
  ClearScreen();
  WriteCatalogueTitle();
  OfferUpdate();
  PickFile("*.TLE", directory, elementFileName);

  TextFile file;
  OpenText(file, std::string(directory) + elementFileName.Str());
  WriteInputtingBox();
  ReadCatalogueEntries(file);
  CloseText(file);
}

void ReadCatalogueEntries(TextFile& file) {
  Catalogue.CatalogueCount = 0;
  Catalogue.SelectedCount = 0;
  ReadToday();

  // Entries are taken by position, three lines each. A run of entries made
  // only of blank lines is remembered from its first index: when nothing
  // but blank lines follows it, it was the padding at the end of the file
  // and not entries at all.
  int firstBlankEntry = 0;
  while (!TextEof(file) && Catalogue.CatalogueCount < CatalogueCapacity) {
    int i = ++Catalogue.CatalogueCount;
    bool nameBlank = ReadLineNotingBlank(file, Catalogue.EntryName[i]);
    // A control character in a name (ESC, BEL) would act on the terminal
    // on every screen and in every report that shows it: it reads as a blank.
    Catalogue.EntryName[i].Assign(ControlsBlanked(Catalogue.EntryName[i].View()));
    // Name lines often come without their trailing blanks; the columns of
    // the selection screen and the report rest on all 11.
    while (Catalogue.EntryName[i].Size() < NameText11::Capacity) Catalogue.EntryName[i].Append(' ');
    bool line1Blank = ReadLineNotingBlank(file, Catalogue.EntryLine1[i]);
    bool line2Blank = ReadLineNotingBlank(file, Catalogue.EntryLine2[i]);
    Catalogue.EntryColour[i] = static_cast<std::int16_t>(EpochAgeColour(Catalogue.EntryLine1[i]));
    if (!(nameBlank && line1Blank && line2Blank))
      firstBlankEntry = 0;
    else if (firstBlankEntry == 0)
      firstBlankEntry = i;
  }
  if (firstBlankEntry != 0 && RestOfFileIsBlank(file)) {
    for (int i = firstBlankEntry; i <= Catalogue.CatalogueCount; ++i) ClearEntry(i);
    Catalogue.CatalogueCount = static_cast<std::int16_t>(firstBlankEntry - 1);
  }

  // No mark may outlive the catalogue it was set in, loaded or not.
  for (bool& selected : Catalogue.EntrySelected) selected = false;
  Selection.SelectionPage = 0;
}

void PrepareElements(int i) {
  PrepareElementLines(Catalogue.EntryLine1[i], Catalogue.EntryLine2[i]);
}
