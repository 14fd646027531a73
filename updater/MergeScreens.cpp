// The updater's screens over the merge: every question put to the user with
// keys, every refusal in light red with its tones.
#include "updater/MergeScreens.h"

#include <string_view>

#include "base/TextLines.h"
#include "console/ConsoleHelpers.h"
#include "elements/ElementFormat.h"
#include "host/Host.h"
#include "host/KeyCodes.h"
#include "updater/ElementMerge.h"
#include "updater/UpdaterState.h"

namespace {

void Beep(int hertz) {
  for (int i = 0; i < 3; ++i) {
    Sound(hertz);
    Delay(100);
    NoSound();
    Delay(10);
  }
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

void HighBeep() { Beep(1500); }
void LowBeep() { Beep(500); }

void ReportBackupNotMade() { ReportFileLeftUnchanged(BackupNotMadeMessage); }
void ReportNotInElementSetForm() { ReportFileLeftUnchanged(NotInFormMessage); }

void UpdateElementFile(const UpdaterPathText& path, const FixedText<5>& autoUpdateLimit) {
  ScreenMergeFrontEnd screens;
  MergeElementFile(path, autoUpdateLimit, screens);
}
