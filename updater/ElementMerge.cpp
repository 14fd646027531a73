#include "updater/ElementMerge.h"

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextLines.h"
#include "console/ConsoleHelpers.h"
#include "elements/ElementFormat.h"
#include "host/Files.h"
#include "host/Host.h"
#include "host/KeyCodes.h"
#include "updater/UpdaterProgram.h"
#include "updater/UpdaterState.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The newer catalogue numbers past 99999: a letter, then four digits.
bool IsLetterAndDigitsNumber(std::string_view number) {
  if (number.size() != 5 || !IsLetter(number[0])) return false;
  for (std::size_t i = 1; i < 5; ++i)
    if (!IsDigit(number[i])) return false;
  return true;
}

// The master's entries by satellite number, read once with the master:
// element services publish their lists in their own order, not ascending,
// and an entry the walk passed by is still found here. The first entry of a
// number counts, as the walk would meet it first.
void IndexMasterEntries() {
  if (MasterEntries.Filled) return;
  MasterEntries.Filled = true;
  TextFile master;
  OpenTextFromMemory(master, MasterBytes, MasterDisplayName);
  for (std::int16_t i = 0; i < MasterHeaderLines; ++i) SkipLine(master);
  // Read as the walk reads it: a name line passed over, then the two lines.
  while (!TextEof(master)) {
    ElementLineText line1, line2;
    SkipLine(master);
    ReadLine(master, line1);
    ReadLine(master, line2);
    std::string number(SatelliteNumberText(line1));
    if (!IsBlank(number)) MasterEntries.Entries.try_emplace(std::move(number), line1, line2);
  }
  CloseText(master);
}

// The master file from its start, past its header lines.
void RewindMasterFile() {
  IndexMasterEntries();
  OpenTextFromMemory(MasterFile, MasterBytes, MasterDisplayName);
  for (std::int16_t i = 0; i < MasterHeaderLines; ++i) SkipLine(MasterFile);
}

bool EndsWithCaseAside(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && SameNameCaseAside(text.substr(text.size() - end.size()), end);
}

// The lines of bytes up to the last one that holds more than blanks (what
// follows is padding, not entries) when they are a clean run of entries,
// else -1. Entries are read by position: one line out of place puts an
// element line in a name line's slot, which is cut on write-back.
std::int32_t EntryLinesOf(std::string_view bytes) {
  std::size_t ctrlZ = bytes.find('\x1A');
  if (ctrlZ != std::string_view::npos) {
    // A Ctrl-Z ends the file that is read: anything after it but padding
    // would be dropped without a word (two DOS files joined, say).
    if (bytes.find_first_not_of(std::string_view("\x1A\r\n ", 4), ctrlZ) != std::string_view::npos)
      return -1;
    bytes = bytes.substr(0, ctrlZ);
  }
  // Lines as the text files read them.
  std::vector<std::string_view> lines = TextLines(bytes);
  std::size_t filled = lines.size();
  while (filled > 0 && IsBlank(lines[filled - 1])) --filled;
  if (filled % 3 != 0) return -1;
  for (std::size_t i = 0; i < filled; i += 3)
    if (lines[i + 1].substr(0, 2) != "1 " || lines[i + 2].substr(0, 2) != "2 ") return -1;
  return static_cast<std::int32_t>(filled);
}

}  // namespace

bool InElementSetForm(std::string_view bytes) { return EntryLinesOf(bytes) >= 0; }

namespace {

// Whether the element file may be backed up to backupPath. Nothing goes on
// unless a complete copy of the file as it is now can stand under the
// backup name: a backup left over from an earlier run must never become
// the source.
bool BackupAllowed(std::string_view path, const std::string& backupPath) {
  // The file read back and rewritten is base + ".TLE"; a path naming
  // anything else would have another file rewritten than the one backed up.
  if (!EndsWithCaseAside(path, ".TLE")) return false;
  // Names that differ only in letter case share one backup on a host that
  // tells them apart, and a master kept under the backup's name would be
  // overwritten: either copy would lose what the other file held. The
  // master and the file itself are known by identity, whatever the spelling
  // or link that names them.
  FileIdentity file = IdentityOf(path), backup = IdentityOf(backupPath);
  if (SameFile(file, MasterIdentity) || SameFile(backup, MasterIdentity) || SameFile(backup, file))
    return false;
  std::string hostBackup = HostPath(backupPath, true);
  for (const std::string& made : ElementMerge.BackupsMade)
    if (made == hostBackup) return false;
  // The rename would replace a file the user may not write.
  if (!MayReplaceFile(path) || !MayReplaceFile(backupPath)) return false;
  // Taken for this run, whether or not the file then needs its backup.
  ElementMerge.BackupsMade.push_back(hostBackup);
  return true;
}

// Copies the element file to its backup; true only when the backup holds
// exactly the bytes the merge was made from.
bool MakeBackup(std::string_view path, const std::string& backupPath, const std::string& merged) {
  if (CopyFileBytes(path, backupPath) != 0) return false;
  std::string copy;
  return ReadFileBytes(backupPath, copy) == 0 && copy == merged;
}

// The new contents of the element file as the merge writes them, so that a
// file that would come back byte for byte as it was is left alone.
std::string NewFileBytes;

bool Writing() { return ElementMerge.UpdatedFile.Mode == FileMode::Writing; }

void WriteEntry(const NameText25& nameLine, const ElementLineText& line1,
                const ElementLineText& line2) {
  if (!Writing()) return;  // a dry run
  for (std::string_view line : {nameLine.View(), line1.View(), line2.View()}) {
    NewFileBytes.append(line);
    NewFileBytes.append("\r\n");
  }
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

// Reads one line of the old entries and counts it.
template <std::size_t N>
void ReadBackupLine(FixedText<N>& into) {
  ReadLine(ElementMerge.BackupFile, into);
  ++ElementMerge.BackupLinesRead;
}

void ReadOldEntry() {
  ElementSet& old = ElementMerge.OldEntry;
  ReadBackupLine(old.NameLine);
  ReadBackupLine(old.ElementLine1);
  ReadBackupLine(old.ElementLine2);
}

// Walks the master file forward to the first entry whose number is not
// below oldNumber, or to its end; a held entry is looked at first.
void ScanMasterFile(std::string_view oldNumber, MergeFrontEnd& frontEnd) {
  MasterElementEntry& master = ElementMerge.MasterEntry;
  for (;;) {
    if (!ElementMerge.HoldMasterEntry) {
      SkipLine(MasterFile);
      ReadLine(MasterFile, master.ElementLine1);
      ReadLine(MasterFile, master.ElementLine2);
    }
    ElementMerge.HoldMasterEntry = false;
    std::string_view masterNumber = SatelliteNumberText(master.ElementLine1);
    frontEnd.MasterNumberRead(masterNumber);
    if (masterNumber >= oldNumber || TextEof(MasterFile)) return;
  }
}

EntryReport MergeMissingEntry(MergeFrontEnd& frontEnd) {
  EntryReport report;
  report.NotFound = true;
  if (frontEnd.DeleteMissing(ElementMerge.OldEntry)) {
    report.Outcome = EntryOutcome::Deleted;
  } else {
    WriteOldEntry();
  }
  ElementMerge.HoldMasterEntry = true;
  return report;
}

EntryReport MergeFoundEntry(std::string_view autoUpdateLimit, MergeFrontEnd& frontEnd) {
  const ElementSet& old = ElementMerge.OldEntry;
  MasterElementEntry& master = ElementMerge.MasterEntry;
  EntryReport report;
  frontEnd.MasterEntryFound(master);

  if (!ElementChecksumsOk(master.ElementLine1, master.ElementLine2)) {
    report.BadChecksums = true;
    WriteOldEntry();
    frontEnd.BadChecksums();
    return report;
  }

  switch (DecideFoundEntry(EpochText(old.ElementLine1), ElementSetNumberColumns(old.ElementLine1),
                           EpochText(master.ElementLine1),
                           ElementSetNumberColumns(master.ElementLine1),
                           SatelliteNumberText(master.ElementLine1), autoUpdateLimit)) {
    case FoundEntryAction::WriteUpdated:
      frontEnd.WritingUpdated();
      WriteUpdatedEntry();
      report.Outcome = EntryOutcome::Updated;
      break;
    case FoundEntryAction::NoChange: {
      // The age is the master's, which here is the old entry's epoch too.
      EpochAgeColour(master.ElementLine1);
      report.AgeDays = TodayDates.EpochAgeDays;
      if (frontEnd.NoChange(report.AgeDays > 30, report.AgeDays) && report.AgeDays > 30) {
        report.Outcome = EntryOutcome::Deleted;
      } else {
        WriteOldEntry();
      }
      break;
    }
    case FoundEntryAction::AskReplace:
      if (frontEnd.Replace()) {
        WriteUpdatedEntry();
        report.Outcome = EntryOutcome::Replaced;
      } else {
        WriteOldEntry();
      }
      break;
  }
  return report;
}

void MergeNextEntry(std::string_view autoUpdateLimit, MergeFrontEnd& frontEnd) {
  ReadOldEntry();
  frontEnd.EntryRead(ElementMerge.OldEntry);
  std::string_view oldNumber = SatelliteNumberText(ElementMerge.OldEntry.ElementLine1);
  ScanMasterFile(oldNumber, frontEnd);
  bool found = SatelliteNumberText(ElementMerge.MasterEntry.ElementLine1) == oldNumber;
  if (!found) {
    // The walk missed it (a master or file out of order): an entry the
    // master holds is taken from it all the same, never offered for
    // deletion; the walk goes on from the entry it holds.
    auto held = MasterEntries.Entries.find(std::string(oldNumber));
    if (held != MasterEntries.Entries.end() && !IsBlank(oldNumber)) {
      MasterElementEntry walked = ElementMerge.MasterEntry;
      ElementMerge.MasterEntry.ElementLine1 = held->second.first;
      ElementMerge.MasterEntry.ElementLine2 = held->second.second;
      EntryReport report = MergeFoundEntry(autoUpdateLimit, frontEnd);
      frontEnd.EntryDone(ElementMerge.OldEntry, &ElementMerge.MasterEntry, report);
      ElementMerge.MasterEntry = walked;
      ElementMerge.HoldMasterEntry = true;
      return;
    }
  }
  EntryReport report =
      found ? MergeFoundEntry(autoUpdateLimit, frontEnd) : MergeMissingEntry(frontEnd);
  frontEnd.EntryDone(ElementMerge.OldEntry, found ? &ElementMerge.MasterEntry : nullptr, report);
}

// The user's screens: every question asked with keys, as the merge goes.
class ScreenMergeFrontEnd final : public MergeFrontEnd {
 public:
  void FileStarted(std::string_view path) override {
    WriteLine();
    TextColour(LightGrey);
    WriteText("Updating ");
    WriteText(path);
    WriteLine("...");
    WriteLine();
    Delay(750);
  }
  void FileRefused(std::string_view, std::string_view message) override {
    if (message == NotInFormMessage)
      ReportNotInElementSetForm();
    else
      ReportBackupNotMade();
  }
  void EntryRead(const ElementSet& old) override {
    ClearScreen();
    TextColour(White);
    // Shown with blanks for control characters (a BEL would ring); the
    // file's bytes stay as they are.
    WriteLine(ControlsBlanked(old.NameLine.View()));
    TextColour(EpochAgeColour(old.ElementLine1));
    WriteLine(old.ElementLine1);
    WriteLine(old.ElementLine2);
    WriteLine();
  }
  void MasterNumberRead(std::string_view number) override {
    TextColour(LightGrey);
    GoToXY(3, 5);
    WriteText(number);
  }
  bool DeleteMissing(const ElementSet&) override {
    GoToXY(1, 5);
    TextColour(LightRed);
    WriteText("New data not found.  Delete? ");
    LowBeep();
    return AskYesNo();
  }
  void MasterEntryFound(const MasterElementEntry& master) override {
    GoToXY(1, 5);
    TextColour(EpochAgeColour(master.ElementLine1));
    WriteLine(master.ElementLine1);
    WriteLine(master.ElementLine2);
    WriteLine();
  }
  void BadChecksums() override {
    TextColour(LightRed);
    WriteLine("Checksum(s) bad!");
    LowBeep();
    LowBeep();
    while (ReadKey() != KeyEnter) {
    }
  }
  void WritingUpdated() override {
    TextColour(LightGreen);
    WriteText("Writing updated element set...");
  }
  bool NoChange(bool ask, std::int32_t) override {
    TextColour(Yellow);
    WriteText("No change...");
    if (!ask) return false;
    WriteText("  Delete? ");
    LowBeep();
    return AskYesNo();
  }
  bool Replace() override {
    // In the master entry's age colour, still set.
    WriteText("Replace? ");
    LowBeep();
    return AskYesNo();
  }
  void EntryDone(const ElementSet&, const MasterElementEntry*, const EntryReport&) override {
    Delay(750);
  }
};

void ReportFileLeftUnchanged(std::string_view message) {
  TextColour(LightRed);
  WriteLine(message);
  LowBeep();
  LowBeep();
  TextColour(LightGrey);
  Delay(750);
}

}  // namespace

void ReportBackupNotMade() { ReportFileLeftUnchanged(BackupNotMadeMessage); }
void ReportNotInElementSetForm() { ReportFileLeftUnchanged(NotInFormMessage); }

bool UseMasterBytes(std::string bytes, std::string_view displayName, const FileIdentity& identity) {
  CloseText(MasterFile);
  MasterBytes = std::move(bytes);
  MasterDisplayName.assign(displayName);
  MasterIdentity = identity;
  OpenTextFromMemory(MasterFile, MasterBytes, MasterDisplayName);
  // The first line that begins "1 " is line 1 of the first entry; the line
  // before it is that entry's name line. The count stops at the end too, so
  // a master without any element set is not read past its end.
  std::int16_t count = 0;
  bool found = false;
  FixedText<80> line;
  while (!found && !TextEof(MasterFile)) {
    if (count < INT16_MAX) ++count;
    ReadLine(MasterFile, line);
    found = line.Columns(1, 2) == "1 ";
  }
  if (!found) {
    CloseText(MasterFile);
    return false;
  }
  MasterHeaderLines = static_cast<std::int16_t>(count >= 2 ? count - 2 : 0);
  MasterEntries = MasterEntryIndex{};
  return true;
}

bool MasterHoldsElementSets(std::string_view bytes, std::string& reason) {
  // Read as the master's walk reads it: a Ctrl-Z ends the text.
  std::string_view previous;
  bool pairs = false;
  for (std::string_view line : TextLines(bytes)) {
    if (previous.substr(0, 2) == "1 " && line.substr(0, 2) == "2 " && previous.size() >= 7 &&
        line.size() >= 7 && previous.substr(2, 5) == line.substr(2, 5)) {
      pairs = true;
      ElementLineText line1(previous), line2(line);
      if (ElementChecksumsOk(line1, line2)) return true;
    }
    previous = line;
  }
  reason = pairs ? "no element set with good checksums" : "not element sets";
  return false;
}

std::string ElementFileBase(std::string_view path) {
  std::size_t nameStart = path.find_last_of("\\/:");
  nameStart = (nameStart == std::string_view::npos) ? 0 : nameStart + 1;
  std::size_t point = path.rfind('.');
  if (point == std::string_view::npos || point < nameStart) return std::string(path);
  return std::string(path.substr(0, point));
}

bool SortsBelowAutoUpdateLimit(std::string_view satelliteNumber, std::string_view autoUpdateLimit) {
  // These stand for 100000 on, beyond the five-digit numbers that the limit
  // holds back; compared as text they would sort above every limit.
  if (IsLetterAndDigitsNumber(satelliteNumber)) return true;
  return satelliteNumber < autoUpdateLimit;
}

int CompareEpochs(std::string_view first, std::string_view second) {
  // Blanks read as zeros, as the orbit model reads the field: " 1340.5"
  // is 2001 day 340, the same as "01340.5".
  std::string a(first), b(second);
  std::replace(a.begin(), a.end(), ' ', '0');
  std::replace(b.begin(), b.end(), ' ', '0');
  // Two-digit years run 57-99, then 00-56: "00123.5" is later than
  // "99123.5". Compared as bare text, a master set from 1999 would replace
  // one from 2001 without a question.
  auto twoDigitYear = [](std::string_view epoch) {
    return epoch.size() >= 2 && IsDigit(epoch[0]) && IsDigit(epoch[1]);
  };
  if (twoDigitYear(a) && twoDigitYear(b)) {
    int firstYear = ElementEpochYear((a[0] - '0') * 10 + (a[1] - '0'));
    int secondYear = ElementEpochYear((b[0] - '0') * 10 + (b[1] - '0'));
    if (firstYear != secondYear) return firstYear < secondYear ? -1 : 1;
    int order = a.compare(2, std::string::npos, b, 2, std::string::npos);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  }
  int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::string_view ElementSetNumberColumns(const ElementLineText& line1) {
  return line1.Columns(65, 4);
}

std::string ElementSetNumberShown(const ElementLineText& line1) {
  std::string_view columns = ElementSetNumberColumns(line1);
  std::size_t first = columns.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(columns.substr(first));
}

int CompareElementSetNumbers(std::string_view first, std::string_view second) {
  // Right-aligned numbers of up to four digits: 1000 after 999 is newer,
  // though " 999" and "0999" are one number. Texts that are not numbers
  // compare as text.
  auto number = [](std::string_view text, long& value) {
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos) return false;
    value = 0;
    for (; at < text.size(); ++at) {
      if (!IsDigit(text[at])) return false;
      value = value * 10 + (text[at] - '0');
    }
    return true;
  };
  long a = 0, b = 0;
  if (number(first, a) && number(second, b)) return a < b ? -1 : a > b ? 1 : 0;
  int order = first.compare(second);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

FoundEntryAction DecideFoundEntry(std::string_view oldEpoch, std::string_view oldElementSetNumber,
                                  std::string_view masterEpoch,
                                  std::string_view masterElementSetNumber,
                                  std::string_view masterSatelliteNumber,
                                  std::string_view autoUpdateLimit) {
  int sets = CompareElementSetNumbers(masterElementSetNumber, oldElementSetNumber);
  if (CompareEpochs(masterEpoch, oldEpoch) >= 0 && sets > 0 &&
      SortsBelowAutoUpdateLimit(masterSatelliteNumber, autoUpdateLimit))
    return FoundEntryAction::WriteUpdated;
  if (CompareEpochs(masterEpoch, oldEpoch) == 0 && sets == 0) return FoundEntryAction::NoChange;
  return FoundEntryAction::AskReplace;
}

bool MergeElementFile(std::string_view path, std::string_view autoUpdateLimit,
                      MergeFrontEnd& frontEnd, bool dryRun) {
  frontEnd.FileStarted(path);
  RewindMasterFile();
  auto refuse = [&](std::string_view message) {
    CloseText(MasterFile);
    frontEnd.FileRefused(path, message);
    return false;
  };

  // Nothing is done to a file that would not come back whole: the check
  // comes before the backup, so that a good backup is not overwritten
  // with a copy that could not be merged either.
  std::string bytes;
  if (ReadRegularFileBytes(path, bytes) != 0) return refuse(BackupNotMadeMessage);
  if (EntryLinesOf(bytes) < 0) return refuse(NotInFormMessage);
  std::string backupPath = ElementFileBase(path) + ".BAK";
  if (!dryRun && !BackupAllowed(path, backupPath)) return refuse(BackupNotMadeMessage);
  ElementMerge.BackupLinesWithEntries = EntryLinesOf(bytes);
  ElementMerge.BackupLinesRead = 0;
  // The entries are read from the bytes in hand; the backup, made only when
  // the file changes, is checked to hold exactly these.
  OpenTextFromMemory(ElementMerge.BackupFile, bytes, backupPath);
  // The element file is written beside the old one and takes its place
  // only when complete: cut off at any point, the run leaves the old file
  // (and its backup) as they were.
  NewFileBytes.clear();
  if (!dryRun) CreateTextReplacing(ElementMerge.UpdatedFile, path);
  ElementMerge.HoldMasterEntry = false;
  // Blank lines after the last entry are no entries to ask about; they are
  // not written back.
  while (!TextEof(ElementMerge.BackupFile) &&
         ElementMerge.BackupLinesRead < ElementMerge.BackupLinesWithEntries)
    MergeNextEntry(autoUpdateLimit, frontEnd);

  CloseText(MasterFile);
  CloseText(ElementMerge.BackupFile);
  if (dryRun) return true;
  // A file that would come back byte for byte as it was stays as it is, and
  // so does its backup: that still holds the file before its last change.
  if (NewFileBytes == bytes) {
    AbandonText(ElementMerge.UpdatedFile);
    return true;
  }
  if (!MakeBackup(path, backupPath, bytes)) {
    AbandonText(ElementMerge.UpdatedFile);
    frontEnd.FileRefused(path, BackupNotMadeMessage);
    return false;
  }
  CloseText(ElementMerge.UpdatedFile);
  return true;
}

void UpdateElementFile(const UpdaterPathText& path, const FixedText<5>& autoUpdateLimit) {
  ScreenMergeFrontEnd screens;
  MergeElementFile(path, autoUpdateLimit, screens);
}
