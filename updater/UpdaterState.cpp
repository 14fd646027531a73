#include "updater/UpdaterState.h"

UpdaterConfiguration UpdaterConfig;
TextFile MasterFile;
std::string MasterBytes;
std::string MasterDisplayName;
FileIdentity MasterIdentity;
std::int16_t MasterHeaderLines = 0;
MasterEntryIndex MasterEntries;
FixedText<5> AutoUpdateLimit;
ElementMergeState ElementMerge;

void ResetUpdaterState() {
  // A test may end a run in the middle of a file; its handles are dropped,
  // never closed, so an unfinished rewrite is not renamed over the file.
  UpdaterConfig = UpdaterConfiguration{};
  MasterFile = TextFile{};
  MasterBytes.clear();
  MasterDisplayName.clear();
  MasterIdentity = FileIdentity{};
  ReleaseDirectoryLock();
  MasterHeaderLines = 0;
  MasterEntries = MasterEntryIndex{};
  AutoUpdateLimit.Clear();
  ElementMerge = ElementMergeState{};
}
