#pragma once
// The merge of one element file with the master update file, after a
// byte-for-byte backup of the file. The course of the merge is one; what is
// shown on the way and how its questions are answered is the front end's:
// the screens ask the user, batch mode answers by policy.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/FixedText.h"
#include "elements/ElementFormat.h"
#include "updater/UpdaterState.h"

using UpdaterPathText = FixedText<30>;

// What became of one entry of the element file.
enum class EntryOutcome : std::uint8_t {
  Updated,    // the master's lines taken without a question
  Replaced,   // the master's lines taken on a Yes to "Replace? "
  Unchanged,  // written back as it was
  Deleted,    // dropped
};

struct EntryReport {
  EntryOutcome Outcome = EntryOutcome::Unchanged;
  bool NotFound = false;      // the master file does not hold the satellite
  bool BadChecksums = false;  // the master's lines failed the checksum test
  std::int32_t AgeDays = 0;   // of the master set, for an unchanged entry
};

class MergeFrontEnd {
 public:
  virtual ~MergeFrontEnd() = default;
  // Before anything is done to the file.
  virtual void FileStarted(std::string_view path) = 0;
  // The file is left as it was; message says why.
  virtual void FileRefused(std::string_view path, std::string_view message) = 0;
  virtual void EntryRead(const ElementSet& old) = 0;
  // Each master entry looked at while the master is walked forward.
  virtual void MasterNumberRead(std::string_view number) = 0;
  // The satellite is not in the master file: Yes drops the entry.
  virtual bool DeleteMissing(const ElementSet& old) = 0;
  virtual void MasterEntryFound(const MasterElementEntry& master) = 0;
  virtual void BadChecksums() = 0;
  virtual void WritingUpdated() = 0;
  // Epoch and element set number unchanged; asked only when the set is over
  // 30 days old (ask), and then Yes drops the entry.
  virtual bool NoChange(bool ask, std::int32_t ageDays) = 0;
  virtual bool Replace() = 0;
  // After each entry, with the old entry and, when found, the master's.
  virtual void EntryDone(const ElementSet& old, const MasterElementEntry* master,
                         const EntryReport& report) = 0;
};

// The merge of one element file. Checks that the file is a clean run of
// entries and that the user may replace it and its ".BAK" beside it, merges
// it with the master file, and only when the result differs from the file
// backs it up to ".BAK" and puts the result in its place; a file that would
// come back byte for byte as it was is left alone with its backup. With
// dryRun nothing is written and every question is answered all the same.
// Returns false when the file was left as it was because it could not be
// merged or backed up (FileRefused has said why).
bool MergeElementFile(std::string_view path, std::string_view autoUpdateLimit,
                      MergeFrontEnd& frontEnd, bool dryRun = false);

// The screens' merge: the questions put to the user with keys.
void UpdateElementFile(const UpdaterPathText& path, const FixedText<5>& autoUpdateLimit);

// "Backup not made, file left unchanged" in light red at the cursor, two low
// beeps: the element file has not been touched.
void ReportBackupNotMade();
// The same for a file whose lines are not entries of three lines.
void ReportNotInElementSetForm();

inline constexpr std::string_view BackupNotMadeMessage = "Backup not made, file left unchanged";
inline constexpr std::string_view NotInFormMessage = "File not in element-set form, left unchanged";

// Whether bytes are a clean run of entries, each a name line, a line
// beginning "1 " and one beginning "2 ", with nothing but blank lines after
// the last entry and no data after a Ctrl-Z. Lines end as the text files'
// lines do (CR LF, CR or LF).
bool InElementSetForm(std::string_view bytes);

// The master update file from bytes (read from disk, or fetched) under a
// name for messages: counts its header lines and keeps the bytes for every
// file's walk. identity is the file's own, when it has one, so that it is
// never updated or overwritten. False when no line begins "1 ".
bool UseMasterBytes(std::string bytes, std::string_view displayName,
                    const FileIdentity& identity = {});

// Whether bytes fetched for a master are element sets at all: at least one
// line beginning "1 " followed by a line beginning "2 " of the same
// satellite, with good checksums. A page put in the master's place (a
// sign-in form, an error page) holds none. reason says why not, briefly.
bool MasterHoldsElementSets(std::string_view bytes, std::string& reason);

// path without the extension of its file name; a point in a directory name
// belongs to the base.
std::string ElementFileBase(std::string_view path);

// The element set number of a line 1: columns 65-68, as written, and
// without its leading blanks for messages ("1000", "999").
std::string_view ElementSetNumberColumns(const ElementLineText& line1);
std::string ElementSetNumberShown(const ElementLineText& line1);
// Element set numbers in order: <0, 0 or >0, by value where both are numbers.
int CompareElementSetNumbers(std::string_view first, std::string_view second);

// What to do with an old entry whose satellite the master file holds with
// good checksums; the arguments are the column texts of the two lines 1.
enum class FoundEntryAction { WriteUpdated, NoChange, AskReplace };
FoundEntryAction DecideFoundEntry(std::string_view oldEpoch, std::string_view oldElementSetNumber,
                                  std::string_view masterEpoch,
                                  std::string_view masterElementSetNumber,
                                  std::string_view masterSatelliteNumber,
                                  std::string_view autoUpdateLimit);

// Epoch texts (YYDDD.DDDDDDDD) in time order, blanks read as zeros and the
// two-digit years read 57-99 as 1957-1999 and 00-56 as 2000-2056; texts
// that are not epochs compare as text.
int CompareEpochs(std::string_view first, std::string_view second);

// Whether a master satellite number may be written without asking.
bool SortsBelowAutoUpdateLimit(std::string_view satelliteNumber, std::string_view autoUpdateLimit);
