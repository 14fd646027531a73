// Arbitrary bytes as ZENRENEW.CFG (and as a master file MASTER.TLE in the
// working directory), through the updater's start-up: the run either goes
// on with the master file open and its header counted, or ends in order.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include "fuzz/FuzzSupport.h"
#include "updater/UpdaterProgram.h"
#include "updater/UpdaterState.h"

namespace {

template <std::size_t N>
FixedText<N> CutAt(FixedText<N> value, std::string_view stops) {
  std::size_t at = value.View().find_first_of(stops);
  if (at != std::string_view::npos) value.Cut(at);
  return value;
}

// The configuration may name any path on the machine. Only regular files
// of this file system and directories are fair game: a device or a pipe
// would be read for ever. Every form the master path can take is looked
// at, cut at blanks alone and at blanks and tabs.
bool MasterPathIsSafe() {
  struct stat here;
  if (::stat(".", &here) != 0) return false;
  TextFile file;
  if (!TryOpenText(file, "ZENRENEW.CFG")) return true;
  FixedText<3> drive;
  FixedText<30> directory, master;
  ReadLine(file, drive);
  ReadLine(file, directory);
  ReadLine(file, master);
  CloseText(file);
  for (std::string_view stops : {std::string_view(" "), std::string_view(" \t")}) {
    std::string d = CutAt(drive, stops).Str(), s = CutAt(directory, stops).Str(),
                m = CutAt(master, stops).Str();
    for (const std::string& path : {m, s + m, d + m, d + s + m}) {
      FixedText<30> cut = std::string_view(path);
      std::string host = HostPath(cut);
      struct stat info;
      if (host.empty() || ::stat(host.c_str(), &info) != 0) continue;
      if (S_ISDIR(info.st_mode)) continue;
      if (!S_ISREG(info.st_mode) || info.st_dev != here.st_dev || info.st_size > (1 << 22))
        return false;
    }
  }
  return true;
}

template <std::size_t N>
void CheckValue(const FixedText<N>& value) {
  FUZZ_CHECK(value.Size() <= N, "value longer than its field");
  FUZZ_CHECK(value.View().find(' ') == std::string_view::npos, "blank kept in a value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::StartInput();
  ResetUpdaterState();
  AskYesNoStyle = YesNoStyle::NoPause;
  FuzzedDataProvider input(data, size);
  std::string configuration = input.ConsumeRandomLengthString(300);
  std::string master = input.ConsumeRemainingBytesAsString();
  fuzzsupport::WriteFileBytes("ZENRENEW.CFG", configuration);
  fuzzsupport::WriteFileBytes("MASTER.TLE", master);
  if (!MasterPathIsSafe()) return -1;  // not added to the corpus
  ScriptKeys(" ");

  int code = ExitCodeOf(UpdaterStartup);
  CheckValue(UpdaterConfig.UpdateDrive);
  CheckValue(UpdaterConfig.UpdateDirectory);
  CheckValue(UpdaterConfig.MasterFileName);
  CheckValue(UpdaterConfig.MasterFilePath);
  if (code != -1) {
    // The master file missing or without element sets: an orderly end.
    FUZZ_CHECK(code == 0, "start-up ended with an error");
    FUZZ_CHECK(CursorVisible(), "cursor hidden at the end");
    fuzzsupport::DropFile(MasterFile);
    return 0;
  }
  FUZZ_CHECK(MasterFile.Mode == FileMode::Reading, "master file not open");
  FUZZ_CHECK(ScriptedKeysLeft() == 0, "the key was not read");
  FUZZ_CHECK(MasterHeaderLines >= -1, "header count below the first line");

  // The line after the header and the name line is the first "1 " line.
  TextFile check;
  FUZZ_CHECK(TryOpenText(check, UpdaterConfig.MasterFilePath),
             "master file not to be opened again");
  FixedText<80> line;
  for (int n = 1; n <= MasterHeaderLines + 2; ++n) {
    FUZZ_CHECK(!TextEof(check), "header count past the end");
    ReadLine(check, line);
    FUZZ_CHECK((line.Columns(1, 2) == "1 ") == (n == MasterHeaderLines + 2), "header count wrong");
  }
  CloseText(check);
  CloseText(MasterFile);
  return 0;
}
