#pragma once
// The merge of one element file with the master update file, after a
// byte-for-byte backup of the file.
#include <string_view>

#include "base/FixedText.h"

using UpdaterPathText = FixedText<30>;

// Backs the element file at path up to ".BAK" beside it, then writes it anew
// from the backup and the master file. Expects the master file opened once
// and its header lines counted, and today's date read.
void UpdateElementFile(const UpdaterPathText& path, const FixedText<5>& autoUpdateLimit);

// "Backup not made, file left unchanged" in light red at the cursor, two low
// beeps: the element file has not been touched.
void ReportBackupNotMade();

// path without the extension of its file name; a point in a directory name
// belongs to the base.
UpdaterPathText ElementFileBase(std::string_view path);

// What to do with an old entry whose satellite the master file holds with
// good checksums; the arguments are the column texts of the two lines 1.
enum class FoundEntryAction { WriteUpdated, NoChange, AskReplace };
FoundEntryAction DecideFoundEntry(std::string_view oldEpoch, std::string_view oldElementSetNumber,
                                  std::string_view masterEpoch,
                                  std::string_view masterElementSetNumber,
                                  std::string_view masterSatelliteNumber,
                                  std::string_view autoUpdateLimit);

// Epoch texts (YYDDD.DDDDDDDD) in time order, the two-digit years read
// 57-99 as 1957-1999 and 00-56 as 2000-2056; other texts compare as text.
int CompareEpochs(std::string_view first, std::string_view second);

// Whether a master satellite number may be written without asking.
bool SortsBelowAutoUpdateLimit(std::string_view satelliteNumber, std::string_view autoUpdateLimit);
