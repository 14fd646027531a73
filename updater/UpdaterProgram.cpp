#include "updater/UpdaterProgram.h"

#include <string>
#include <string_view>
#include <vector>

#include "console/ConsoleHelpers.h"
#include "elements/ElementFormat.h"
#include "host/Files.h"
#include "host/Host.h"
#include "updater/ElementMerge.h"
#include "updater/MergeScreens.h"
#include "updater/UpdaterState.h"

namespace {

constexpr int BoxInnerWidth = 22;

// One line of the start-up box: the text centred between the side bars.
std::string BoxTextLine(std::string_view text) {
  std::size_t left = (BoxInnerWidth - text.size()) / 2;
  std::string line = "\xBA";
  line.append(left, ' ');
  line.append(text);
  line.append(BoxInnerWidth - left - text.size(), ' ');
  line.append("\xBA");
  return line;
}

std::string BoxRuleLine(char leftCorner, char rightCorner) {
  std::string line(1, leftCorner);
  line.append(BoxInnerWidth, '\xCD');
  line.push_back(rightCorner);
  return line;
}

// A missing input: the message is already on the screen.
[[noreturn]] void EndAtMissingInput() {
  TextColour(LightGrey);
  ShowCursor();
  GoToXY(1, 24);
  EndProgram(0);
}

// A configuration value ends at the first blank, so the rest of its line
// can hold a comment.
template <std::size_t N>
void ReadConfigurationValue(TextFile& file, FixedText<N>& value) {
  ReadLine(file, value);
  for (std::size_t i = 0; i < value.Size(); ++i) {
    if (value[i] == ' ') {
      value.Cut(i);
      return;
    }
  }
}

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

void WriteStartupScreen() {
  TextColour(LightGrey);
  ClearScreen();
  HideCursor();
  WriteLine(BoxRuleLine('\xC9', '\xBB'));
  WriteLine(BoxTextLine("Zenrenew"));
  WriteLine(BoxRuleLine('\xCC', '\xB9'));
  WriteLine(BoxTextLine("Version 1.0"));
  WriteLine(BoxTextLine("Released 2026"));
  WriteLine(BoxRuleLine('\xC8', '\xBC'));
  WriteLine();
  WriteLine("This program will allow the user to automatically update all two-line element");
  WriteLine("set files (.TLE) in the default directory.  User is queried as to whether");
  WriteLine("each .TLE file should be updated.  Within each file being updated, element");
  WriteLine("sets with a more current epoch and element set number are automatically");
  WriteLine("updated.  Otherwise, the user is queried as to whether an update should be");
  WriteLine("made.");
}

void ReadUpdaterConfiguration() {
  TextFile configuration;
  if (!TryOpenText(configuration, "ZENRENEW.CFG")) {
    GoToXY(41, 2);
    TextColour(Yellow);
    WriteLine("File ZENRENEW.CFG missing!");
    EndAtMissingInput();
  }
  FixedText<30> masterLine;
  ReadConfigurationValue(configuration, UpdaterConfig.UpdateDrive);
  ReadConfigurationValue(configuration, UpdaterConfig.UpdateDirectory);
  ReadConfigurationValue(configuration, masterLine);

  // The bare name: drive and every directory taken off.
  FixedText<30> name = masterLine;
  if (Contains(name, ':')) name = name.View().substr(name.Size() < 2 ? name.Size() : 2);
  if (Contains(masterLine, '\\')) {
    while (Contains(name, '\\')) name = name.View().substr(name.View().find('\\') + 1);
  }
  UpdaterConfig.MasterFileName = name;

  // The path: a bare name lies in the data directory, a path without a
  // drive on the data drive; both are put in front exactly as written.
  FixedText<30> path = masterLine;
  if (!Contains(masterLine, '\\')) {
    FixedText<30> withDirectory = UpdaterConfig.UpdateDirectory;
    withDirectory.Append(path);
    path = withDirectory;
  }
  if (!Contains(path, ':')) {
    FixedText<30> withDrive = UpdaterConfig.UpdateDrive;
    withDrive.Append(path);
    path = withDrive;
  }
  UpdaterConfig.MasterFilePath = path;
  CloseText(configuration);
}

// A message of start-up at column 41 of line 2, and the end.
[[noreturn]] void EndWithStartupMessage(std::string_view message) {
  // Column 41 of line 2, or as far left as keeps a longer message on line 2,
  // since a wrapped one would write over the box below.
  int column = 41;
  if (41 + static_cast<int>(message.size()) > 80) column = 80 - static_cast<int>(message.size());
  GoToXY(column, 2);
  TextColour(Yellow);
  WriteLine(message);
  EndAtMissingInput();
}

// One run at a time per data directory, for the whole run: two runs over
// the same files would each take the other's output for its backup. With
// the lock held, what a run ended by force left half-written goes.
void LockDataDirectory() {
  std::string directory = UpdaterConfig.UpdateDrive.Str() + UpdaterConfig.UpdateDirectory.Str();
  DirectoryLock lock = LockDirectory(directory);
  if (lock == DirectoryLock::Busy)
    EndWithStartupMessage("Another update is running in this directory");
  if (lock == DirectoryLock::Held) RemoveLeftoverTemporaries(directory, {".TLE", ".BAK"});
}

void OpenMasterFile() {
  std::string bytes;
  if (ReadFileBytes(UpdaterConfig.MasterFilePath, bytes) != 0) {
    GoToXY(41, 2);
    TextColour(Yellow);
    WriteText("Master update file:  ");
    WriteText(UpdaterConfig.MasterFilePath);
    GoToXY(41, 3);
    WriteText("not found!");
    EndAtMissingInput();
  }
  if (!UseMasterBytes(std::move(bytes), UpdaterConfig.MasterFilePath,
                      IdentityOf(UpdaterConfig.MasterFilePath)))
    EndWithStartupMessage("Master file holds no element sets!");
}

}  // namespace

void UpdaterStartup() {
  WriteStartupScreen();
  ReadUpdaterConfiguration();
  LockDataDirectory();
  OpenMasterFile();
  GoToXY(1, 24);
  WriteText("<Press any key to continue>");
  ReadKey();
}

void UpdaterFinish() {
  GoToXY(1, 24);
  ClearToEndOfLine();
  TextColour(LightGrey);
  WriteText("<Processing complete>");
  ShowCursor();
}

void UpdateAllFiles() {
  UpdaterStartup();
  ReadToday();

  std::string directory = UpdaterConfig.UpdateDrive.Str() + UpdaterConfig.UpdateDirectory.Str();
  std::vector<std::string> names;
  if (SearchDirectory(directory + "*.TLE", names) != 0) {
    names.clear();
    GoToXY(41, 2);
    TextColour(Yellow);
    WriteLine("No *.TLE files found!");
    TextColour(LightGrey);
  }

  for (const std::string& name : names) {
    std::string fullPath = directory + name;
    UpdaterPathText path = std::string_view(fullPath);
    // Any file of the data directory with the master file's bare name is
    // the master itself or a copy of it, and the master may be named here
    // another way (another spelling, a link): never updated against itself.
    if (SameNameCaseAside(name, UpdaterConfig.MasterFileName) ||
        SameFile(IdentityOf(fullPath), MasterIdentity))
      continue;
    AutoUpdateLimit = "99999";
    ClearScreen();
    TextColour(LightGrey);
    WriteText("Update ");
    WriteText(name);
    WriteText("? ");
    HighBeep();
    if (AskYesNo()) {
      if (fullPath.size() <= UpdaterPathText::Capacity) {
        UpdateElementFile(path, AutoUpdateLimit);
      } else {
        // Cut to its capacity the path would name some other file.
        WriteLine();
        ReportBackupNotMade();
      }
    } else {
      Delay(750);
    }
  }

  CloseText(MasterFile);
  UpdaterFinish();
  EndProgram(0);
}
