#include "updater/ElementMerge.h"

#include <string_view>

#include "console/ConsoleHelpers.h"
#include "elements/ElementFormat.h"
#include "host/Host.h"
#include "updater/UpdaterProgram.h"
#include "updater/UpdaterState.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The newer catalogue numbers past 99999: a letter, then four digits.
bool IsLetterAndDigitsNumber(std::string_view number) {
  if (number.size() != 5 || !IsLetter(number[0])) return false;
  for (std::size_t i = 1; i < 5; ++i)
    if (!IsDigit(number[i])) return false;
  return true;
}

bool SameLetterCaseAside(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The master file from its start, past its header lines.
void RewindMasterFile() {
  CloseText(MasterFile);
  OpenText(MasterFile, UpdaterConfig.MasterFilePath);
  for (std::int16_t i = 0; i < MasterHeaderLines; ++i) SkipLine(MasterFile);
}

// Copies the element file to its backup. Nothing goes on unless a complete
// copy of the file as it is now stands under the backup name: a backup
// left over from an earlier run must never become the source.
bool MakeBackup(const UpdaterPathText& path, const UpdaterPathText& base) {
  // The backup name must fit whole, or it would name the element file
  // itself or some other file.
  if (base.Size() + 4 > UpdaterPathText::Capacity) return false;
  UpdaterPathText backupPath = base;
  backupPath.Append(".BAK");
  if (SameLetterCaseAside(backupPath, path)) return false;
  return CopyFileBytes(path, backupPath) == 0;
}

void ReportBackupNotMade() {
  TextColour(LightRed);
  WriteLine("Backup not made, file left unchanged");
  LowBeep();
  LowBeep();
  TextColour(LightGrey);
  Delay(750);
}

void WriteEntry(const NameText25& nameLine, const ElementLineText& line1,
                const ElementLineText& line2) {
  WriteFileLine(ElementMerge.UpdatedFile, nameLine);
  WriteFileLine(ElementMerge.UpdatedFile, line1);
  WriteFileLine(ElementMerge.UpdatedFile, line2);
}

void WriteOldEntry() {
  const ElementSet& old = ElementMerge.OldEntry;
  WriteEntry(old.NameLine, old.ElementLine1, old.ElementLine2);
}

// The old name line with the master's element lines.
void WriteUpdatedEntry() {
  WriteEntry(ElementMerge.OldEntry.NameLine, ElementMerge.MasterEntry.ElementLine1,
             ElementMerge.MasterEntry.ElementLine2);
}

void ReadOldEntry() {
  ElementSet& old = ElementMerge.OldEntry;
  ReadLine(ElementMerge.BackupFile, old.NameLine);
  ReadLine(ElementMerge.BackupFile, old.ElementLine1);
  ReadLine(ElementMerge.BackupFile, old.ElementLine2);
  TextColour(White);
  WriteLine(old.NameLine);
  TextColour(EpochAgeColour(old.ElementLine1));
  WriteLine(old.ElementLine1);
  WriteLine(old.ElementLine2);
  WriteLine();
}

// Walks the master file forward to the first entry whose number is not
// below oldNumber, or to its end; a held entry is looked at first.
void ScanMasterFile(std::string_view oldNumber) {
  MasterElementEntry& master = ElementMerge.MasterEntry;
  for (;;) {
    TextColour(LightGrey);
    if (!ElementMerge.HoldMasterEntry) {
      SkipLine(MasterFile);
      ReadLine(MasterFile, master.ElementLine1);
      ReadLine(MasterFile, master.ElementLine2);
    }
    ElementMerge.HoldMasterEntry = false;
    std::string_view masterNumber = SatelliteNumberText(master.ElementLine1);
    GoToXY(3, 5);
    WriteText(masterNumber);
    if (masterNumber >= oldNumber || TextEof(MasterFile)) return;
  }
}

void MergeMissingEntry() {
  GoToXY(1, 5);
  TextColour(LightRed);
  WriteText("New data not found.  Delete? ");
  LowBeep();
  if (!AskYesNo()) WriteOldEntry();
  ElementMerge.HoldMasterEntry = true;
}

void MergeFoundEntry(std::string_view autoUpdateLimit) {
  const ElementSet& old = ElementMerge.OldEntry;
  MasterElementEntry& master = ElementMerge.MasterEntry;
  GoToXY(1, 5);
  TextColour(EpochAgeColour(master.ElementLine1));
  WriteLine(master.ElementLine1);
  WriteLine(master.ElementLine2);
  WriteLine();

  if (!ElementChecksumsOk(master.ElementLine1, master.ElementLine2)) {
    TextColour(LightRed);
    WriteLine("Checksum(s) bad!");
    LowBeep();
    LowBeep();
    WriteOldEntry();
    while (ReadKey() != 13) {
    }
    return;
  }

  switch (DecideFoundEntry(EpochText(old.ElementLine1), ElementSetNumberText(old.ElementLine1),
                           EpochText(master.ElementLine1),
                           ElementSetNumberText(master.ElementLine1),
                           SatelliteNumberText(master.ElementLine1), autoUpdateLimit)) {
    case FoundEntryAction::WriteUpdated:
      TextColour(LightGreen);
      WriteText("Writing updated element set...");
      WriteUpdatedEntry();
      break;
    case FoundEntryAction::NoChange: {
      TextColour(Yellow);
      WriteText("No change...");
      bool drop = false;
      // The age is the master's, which here is the old entry's epoch too.
      if (TodayDates.EpochAgeDays > 30) {
        WriteText("  Delete? ");
        LowBeep();
        drop = AskYesNo();
      }
      if (!drop) WriteOldEntry();
      break;
    }
    case FoundEntryAction::AskReplace:
      // In the master entry's age colour, still set.
      WriteText("Replace? ");
      LowBeep();
      if (AskYesNo()) {
        WriteUpdatedEntry();
      } else {
        WriteOldEntry();
      }
      break;
  }
}

void MergeNextEntry(std::string_view autoUpdateLimit) {
  ClearScreen();
  ReadOldEntry();
  std::string_view oldNumber = SatelliteNumberText(ElementMerge.OldEntry.ElementLine1);
  ScanMasterFile(oldNumber);
  if (SatelliteNumberText(ElementMerge.MasterEntry.ElementLine1) != oldNumber) {
    MergeMissingEntry();
  } else {
    MergeFoundEntry(autoUpdateLimit);
  }
  Delay(750);
}

}  // namespace

UpdaterPathText ElementFileBase(std::string_view path) {
  std::size_t nameStart = path.find_last_of("\\/:");
  nameStart = (nameStart == std::string_view::npos) ? 0 : nameStart + 1;
  std::size_t point = path.rfind('.');
  if (point == std::string_view::npos || point < nameStart) return UpdaterPathText(path);
  return UpdaterPathText(path.substr(0, point));
}

bool SortsBelowAutoUpdateLimit(std::string_view satelliteNumber, std::string_view autoUpdateLimit) {
  // These stand for 100000 on, beyond the five-digit numbers that the limit
  // holds back; compared as text they would sort above every limit.
  if (IsLetterAndDigitsNumber(satelliteNumber)) return true;
  return satelliteNumber < autoUpdateLimit;
}

FoundEntryAction DecideFoundEntry(std::string_view oldEpoch, std::string_view oldElementSetNumber,
                                  std::string_view masterEpoch,
                                  std::string_view masterElementSetNumber,
                                  std::string_view masterSatelliteNumber,
                                  std::string_view autoUpdateLimit) {
  if (masterEpoch >= oldEpoch && masterElementSetNumber > oldElementSetNumber &&
      SortsBelowAutoUpdateLimit(masterSatelliteNumber, autoUpdateLimit))
    return FoundEntryAction::WriteUpdated;
  if (masterEpoch == oldEpoch && masterElementSetNumber == oldElementSetNumber)
    return FoundEntryAction::NoChange;
  return FoundEntryAction::AskReplace;
}

void UpdateElementFile(const UpdaterPathText& path, const FixedText<5>& autoUpdateLimit) {
  WriteLine();
  TextColour(LightGrey);
  WriteText("Updating ");
  WriteText(path);
  WriteLine("...");
  WriteLine();
  Delay(750);

  RewindMasterFile();
  UpdaterPathText base = ElementFileBase(path);
  if (!MakeBackup(path, base)) {
    CloseText(MasterFile);
    ReportBackupNotMade();
    return;
  }
  UpdaterPathText backupPath = base;
  backupPath.Append(".BAK");

  // The element file is written beside the old one and takes its place
  // only when complete: cut off at any point, the run leaves the old file
  // or the new one, and the backup in either case.
  OpenText(ElementMerge.BackupFile, backupPath);
  CreateTextReplacing(ElementMerge.UpdatedFile, path);
  ElementMerge.HoldMasterEntry = false;
  while (!TextEof(ElementMerge.BackupFile)) MergeNextEntry(autoUpdateLimit);

  CloseText(MasterFile);
  CloseText(ElementMerge.BackupFile);
  CloseText(ElementMerge.UpdatedFile);
}
