#pragma once
// The global state of a run of the element-set updater, one instance of each
// record, all defined here. ResetUpdaterState() puts every record back to its
// start-of-run value (tests call it before each case).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/FixedText.h"
#include "elements/ElementFormat.h"
#include "host/Files.h"

// Read once from ZENRENEW.CFG at start-up.
struct UpdaterConfiguration {
  FixedText<3> UpdateDrive;       // such as "C:"
  FixedText<30> UpdateDirectory;  // written so that a name can follow, such as "\SAT\"
  FixedText<30> MasterFileName;   // the bare name of the master update file
  FixedText<30> MasterFilePath;   // its name completed with directory and drive
};
extern UpdaterConfiguration UpdaterConfig;

// The master update file, open from start-up on, read again from its start
// for every element file. It is read from MasterBytes, its whole content
// taken once (from disk or fetched), under MasterDisplayName.
extern TextFile MasterFile;
extern std::string MasterBytes;
extern std::string MasterDisplayName;
// The master's own file, when it has one: never updated, never overwritten.
extern FileIdentity MasterIdentity;
// Lines of the master file before the name line of its first entry.
extern std::int16_t MasterHeaderLines;
// The master's entries by satellite number (the first of each number), read
// once from MasterBytes for every file's merge; filled when first needed.
struct MasterEntryIndex {
  bool Filled = false;
  std::unordered_map<std::string, std::pair<ElementLineText, ElementLineText>> Entries;
};
extern MasterEntryIndex MasterEntries;
// Only master entries whose satellite number sorts below it are written
// without asking; set before each file.
extern FixedText<5> AutoUpdateLimit;

// The entry last read from the master file: its name line is read past and
// never kept.
struct MasterElementEntry {
  ElementLineText ElementLine1;
  ElementLineText ElementLine2;
};

// The merge of one element file with the master file.
struct ElementMergeState {
  TextFile BackupFile;   // base + ".BAK", read
  TextFile UpdatedFile;  // the element file, written anew beside the old one
  ElementSet OldEntry;   // the entry just read from the backup
  MasterElementEntry MasterEntry;
  // MasterEntry has not been matched yet and is compared with the next
  // OldEntry before anything more is read.
  bool HoldMasterEntry = false;
  // Lines of the backup up to its last non-blank one, and lines read so far.
  std::int32_t BackupLinesWithEntries = 0;
  std::int32_t BackupLinesRead = 0;
  // Where the backups of this run went: a second file may not take one of
  // them over.
  std::vector<std::string> BackupsMade;
};
extern ElementMergeState ElementMerge;

void ResetUpdaterState();
