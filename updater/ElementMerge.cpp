#include "updater/ElementMerge.h"

#include <string>
#include <string_view>

#include "console/ConsoleHelpers.h"
#include "elements/ElementFormat.h"
#include "host/Files.h"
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
  // The file read back and rewritten is base + ".TLE"; a path cut short or
  // naming anything else would have another file rewritten than the one
  // backed up.
  std::string_view view = path;
  if (view.size() < 4 || !SameNameCaseAside(view.substr(view.size() - 4), ".TLE")) return false;
  UpdaterPathText backupPath = base;
  backupPath.Append(".BAK");
  // Names that differ only in letter case share one backup on a host that
  // tells them apart, and a master kept under the backup's name would be
  // overwritten: either copy would lose what the other file held.
  std::string hostBackup = HostPath(backupPath, true);
  if (hostBackup == HostPath(UpdaterConfig.MasterFilePath)) return false;
  for (const std::string& made : ElementMerge.BackupsMade)
    if (made == hostBackup) return false;
  if (CopyFileBytes(path, backupPath) != 0) return false;
  ElementMerge.BackupsMade.push_back(hostBackup);
  return true;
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

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Reads one line of the backup and counts it.
template <std::size_t N>
void ReadBackupLine(FixedText<N>& into) {
  ReadLine(ElementMerge.BackupFile, into);
  ++ElementMerge.BackupLinesRead;
}

// Lines up to the last one that holds more than blanks: what follows is
// padding at the end of the file, not entries.
std::int32_t CountLinesWithEntries(const UpdaterPathText& backupPath) {
  TextFile file;
  OpenText(file, backupPath);
  std::int32_t lines = 0, lastFilled = 0;
  char buffer[256];
  while (!TextEof(file)) {
    ++lines;
    if (!IsBlank(std::string_view(buffer, ReadLineRaw(file, buffer, sizeof buffer))))
      lastFilled = lines;
  }
  CloseText(file);
  return lastFilled;
}

void ReadOldEntry() {
  ElementSet& old = ElementMerge.OldEntry;
  ReadBackupLine(old.NameLine);
  ReadBackupLine(old.ElementLine1);
  ReadBackupLine(old.ElementLine2);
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

void ReportBackupNotMade() {
  TextColour(LightRed);
  WriteLine("Backup not made, file left unchanged");
  LowBeep();
  LowBeep();
  TextColour(LightGrey);
  Delay(750);
}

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

int CompareEpochs(std::string_view first, std::string_view second) {
  // Two-digit years run 57-99, then 00-56: "00123.5" is later than
  // "99123.5". Compared as bare text, a master set from 1999 would replace
  // one from 2001 without a question.
  auto twoDigitYear = [](std::string_view epoch) {
    return epoch.size() >= 2 && IsDigit(epoch[0]) && IsDigit(epoch[1]);
  };
  if (twoDigitYear(first) && twoDigitYear(second)) {
    int firstYear = ElementEpochYear((first[0] - '0') * 10 + (first[1] - '0'));
    int secondYear = ElementEpochYear((second[0] - '0') * 10 + (second[1] - '0'));
    if (firstYear != secondYear) return firstYear < secondYear ? -1 : 1;
    return first.substr(2).compare(second.substr(2));
  }
  return first.compare(second);
}

FoundEntryAction DecideFoundEntry(std::string_view oldEpoch, std::string_view oldElementSetNumber,
                                  std::string_view masterEpoch,
                                  std::string_view masterElementSetNumber,
                                  std::string_view masterSatelliteNumber,
                                  std::string_view autoUpdateLimit) {
  if (CompareEpochs(masterEpoch, oldEpoch) >= 0 && masterElementSetNumber > oldElementSetNumber &&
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
  ElementMerge.BackupLinesWithEntries = CountLinesWithEntries(backupPath);
  ElementMerge.BackupLinesRead = 0;
  OpenText(ElementMerge.BackupFile, backupPath);
  CreateTextReplacing(ElementMerge.UpdatedFile, path);
  ElementMerge.HoldMasterEntry = false;
  // Blank lines after the last entry are no entries to ask about; they are
  // not written back.
  while (!TextEof(ElementMerge.BackupFile) &&
         ElementMerge.BackupLinesRead < ElementMerge.BackupLinesWithEntries)
    MergeNextEntry(autoUpdateLimit);

  CloseText(MasterFile);
  CloseText(ElementMerge.BackupFile);
  CloseText(ElementMerge.UpdatedFile);
}
