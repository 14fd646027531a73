// An arbitrary old element file and master file, with the answers to the
// questions taken from the input, through the merge of one file. Input:
//   old file bytes, "\n#MASTER#\n", master file bytes, "\n#KEYS#\n", keys
// (keys starting with "+" are followed by enough "N" and Enter for every
// question, so the merge runs to its end).
// Checked on every input: the backup is the old file byte for byte when the
// file changed, and there is none when it would come back as it was; every
// old entry (blank lines after the last one are padding) is in the output, in the backup's order,
// unless it was answered Yes to a delete question; nothing else is in it (no master entry is added:
// each entry is an old one, or its name line with a master entry's element lines); the master file
// is untouched; a run cut off while a key was wanted leaves the element file as it was, and no
// backup. Master entries the walk passes by are found by satellite number.
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

#include "elements/ElementFormat.h"
#include "fuzz/FuzzSupport.h"
#include "updater/ElementMerge.h"
#include "updater/UpdaterProgram.h"
#include "updater/UpdaterState.h"

namespace {

constexpr std::string_view MasterMark = "\n#MASTER#\n";
constexpr std::string_view KeysMark = "\n#KEYS#\n";

struct Entry {
  std::string Name, Line1, Line2;
  bool operator==(const Entry&) const = default;
};

// Splits at the first mark; memmem so that the fuzzer sees the comparison.
std::string_view TakeUntil(std::string_view& rest, std::string_view mark) {
  const void* at =
      rest.empty() ? nullptr : ::memmem(rest.data(), rest.size(), mark.data(), mark.size());
  if (!at) {
    std::string_view all = rest;
    rest = {};
    return all;
  }
  std::size_t n = static_cast<std::size_t>(static_cast<const char*>(at) - rest.data());
  std::string_view part = rest.substr(0, n);
  rest.remove_prefix(n + mark.size());
  return part;
}

// What the merge must do, worked out from the same files with the same
// line reader, the same key script and the same per-entry decisions; the
// scan of the master file, the held entry and the questions are followed
// here on their own.
struct Expected {
  bool Completed = true;
  std::vector<Entry> Output;
  std::vector<bool> DeletedOnYes;  // per old entry
  std::vector<Entry> Old;          // the entries as the merge reads them
  std::vector<Entry> MasterLines;  // every master line pair that may be written (name empty)
};

Expected Predict(const std::string& keys, std::int16_t headerLines) {
  Expected expected;
  std::size_t next = 0;
  auto ask = [&](bool& yes) {
    for (; next < keys.size(); ++next) {
      int code = std::toupper(static_cast<unsigned char>(keys[next]));
      if (code == 'Y' || code == 'N') {
        yes = code == 'Y';
        ++next;
        return true;
      }
    }
    return false;
  };
  auto waitForEnter = [&] {
    for (; next < keys.size(); ++next)
      if (keys[next] == '\r') {
        ++next;
        return true;
      }
    return false;
  };

  // Blank lines after the last line that holds more than blanks (judged on
  // far more characters than any line keeps) are padding, not entries.
  TextFile old, master;
  int linesWithEntries = 0;
  OpenText(old, "OLDCOPY.DAT");
  for (int line = 1; !TextEof(old); ++line) {
    char buffer[256];
    std::string_view text(buffer, ReadLineRaw(old, buffer, sizeof buffer));
    if (text.find_first_not_of(' ') != std::string_view::npos) linesWithEntries = line;
  }
  CloseText(old);
  // The master's entries by number, the first of each, read as the walk reads them.
  std::map<std::string, std::pair<ElementLineText, ElementLineText>> byNumber;
  OpenText(master, "MASTERCOPY.DAT");
  for (int i = 0; i < headerLines; ++i) SkipLine(master);
  while (!TextEof(master)) {
    ElementLineText first, second;
    SkipLine(master);
    ReadLine(master, first);
    ReadLine(master, second);
    std::string number(SatelliteNumberText(first));
    if (number.find_first_not_of(' ') != std::string::npos)
      byNumber.try_emplace(number, first, second);
  }
  CloseText(master);
  OpenText(old, "OLDCOPY.DAT");
  OpenText(master, "MASTERCOPY.DAT");
  for (int i = 0; i < headerLines; ++i) SkipLine(master);
  NameText25 name;
  ElementLineText line1, line2, masterLine1, masterLine2;
  bool hold = false;
  auto keep = [&](const ElementLineText& l1, const ElementLineText& l2) {
    expected.Output.push_back(Entry{name.Str(), l1.Str(), l2.Str()});
  };
  for (int linesRead = 0; !TextEof(old) && linesRead < linesWithEntries; linesRead += 3) {
    ReadLine(old, name);
    ReadLine(old, line1);
    ReadLine(old, line2);
    expected.Old.push_back(Entry{name.Str(), line1.Str(), line2.Str()});
    expected.DeletedOnYes.push_back(false);
    std::string_view number = SatelliteNumberText(line1);
    for (;;) {
      if (!hold) {
        SkipLine(master);
        ReadLine(master, masterLine1);
        ReadLine(master, masterLine2);
        expected.MasterLines.push_back(Entry{"", masterLine1.Str(), masterLine2.Str()});
      }
      hold = false;
      if (SatelliteNumberText(masterLine1) >= number || TextEof(master)) break;
    }
    bool yes = false;
    // Found by number when the walk missed it; the walk then goes on from
    // the entry it holds.
    ElementLineText walked1 = masterLine1, walked2 = masterLine2;
    bool indexed = false;
    if (SatelliteNumberText(masterLine1) != number &&
        number.find_first_not_of(' ') != std::string_view::npos) {
      auto found = byNumber.find(std::string(number));
      if (found != byNumber.end()) {
        masterLine1 = found->second.first;
        masterLine2 = found->second.second;
        expected.MasterLines.push_back(Entry{"", masterLine1.Str(), masterLine2.Str()});
        indexed = true;
      }
    }
    auto restoreWalk = [&] {
      if (!indexed) return;
      masterLine1 = walked1;
      masterLine2 = walked2;
      hold = true;
    };
    if (SatelliteNumberText(masterLine1) != number) {
      if (!ask(yes)) {
        expected.Completed = false;
        break;
      }
      if (yes)
        expected.DeletedOnYes.back() = true;
      else
        keep(line1, line2);
      hold = true;
      continue;
    }
    EpochAgeColour(masterLine1);
    if (!ElementChecksumsOk(masterLine1, masterLine2)) {
      keep(line1, line2);
      if (!waitForEnter()) {
        expected.Completed = false;
        break;
      }
      restoreWalk();
      continue;
    }
    // The checksum test may have blanked column 60: that form is written.
    expected.MasterLines.push_back(Entry{"", masterLine1.Str(), masterLine2.Str()});
    switch (DecideFoundEntry(EpochText(line1), ElementSetNumberColumns(line1),
                             EpochText(masterLine1), ElementSetNumberColumns(masterLine1),
                             SatelliteNumberText(masterLine1), "99999")) {
      case FoundEntryAction::WriteUpdated:
        keep(masterLine1, masterLine2);
        break;
      case FoundEntryAction::NoChange:
        if (TodayDates.EpochAgeDays > 30) {
          if (!ask(yes)) {
            expected.Completed = false;
            break;
          }
          if (yes) {
            expected.DeletedOnYes.back() = true;
            break;
          }
        }
        keep(line1, line2);
        break;
      case FoundEntryAction::AskReplace:
        if (!ask(yes)) {
          expected.Completed = false;
          break;
        }
        if (yes)
          keep(masterLine1, masterLine2);
        else
          keep(line1, line2);
        break;
    }
    if (!expected.Completed) break;
    restoreWalk();
  }
  CloseText(old);
  CloseText(master);
  return expected;
}

// The rewritten file as entries; every line the merge writes ends in CR LF.
bool ParseOutput(const std::string& bytes, std::vector<Entry>& entries) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) return false;
    std::string line = bytes.substr(start, end - start);
    if (line.find_first_of("\r\n\x1a") != std::string::npos) return false;
    lines.push_back(std::move(line));
    start = end + 2;
  }
  if (lines.size() % 3 != 0) return false;
  for (std::size_t i = 0; i < lines.size(); i += 3)
    entries.push_back(Entry{lines[i], lines[i + 1], lines[i + 2]});
  return true;
}

bool IsMasterPair(const Expected& expected, const Entry& entry) {
  for (const Entry& pair : expected.MasterLines)
    if (pair.Line1 == entry.Line1 && pair.Line2 == entry.Line2) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::StartInput();
  ResetUpdaterState();
  ResetElementDates();
  AskYesNoStyle = YesNoStyle::NoPause;

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string oldBytes(TakeUntil(rest, MasterMark));
  std::string masterBytes(TakeUntil(rest, KeysMark));
  std::string keys(rest);
  if (!keys.empty() && keys[0] == '+')
    for (std::size_t i = 0; i <= oldBytes.size(); ++i) keys += "N\r";

  fuzzsupport::WriteFileBytes("ZENRENEW.CFG", "\r\n\r\nMASTER.TXT\r\n");
  fuzzsupport::WriteFileBytes("MASTER.TXT", masterBytes);
  fuzzsupport::WriteFileBytes("MASTERCOPY.DAT", masterBytes);
  fuzzsupport::WriteFileBytes("OLD.TLE", oldBytes);
  fuzzsupport::WriteFileBytes("OLDCOPY.DAT", oldBytes);
  ScriptKeys(" ");
  if (ExitCodeOf(UpdaterStartup) != -1) {
    // No element set in the master file: the run ends before any file.
    fuzzsupport::DropFile(MasterFile);
    return 0;
  }
  ReadToday();
  ScriptKeys(keys);
  Expected expected = Predict(keys, MasterHeaderLines);

  UpdaterPathText path = "OLD.TLE";
  int code = ExitCodeOf([&] { UpdateElementFile(path, "99999"); });
  fuzzsupport::DropFile(MasterFile);
  fuzzsupport::DropFile(ElementMerge.BackupFile);
  fuzzsupport::DropFile(ElementMerge.UpdatedFile);

  std::string backup, rewritten, masterAfter;
  if (!InElementSetForm(oldBytes)) {
    // Not a clean run of entries: nothing is done to it, no backup made.
    FUZZ_CHECK(code == -1, "refused file ended the program");
    FUZZ_CHECK(fuzzsupport::ReadFileBytes("OLD.TLE", rewritten) && rewritten == oldBytes,
               "file not in element-set form was changed");
    FUZZ_CHECK(!fuzzsupport::ReadFileBytes("OLD.BAK", backup), "backup made of a refused file");
    return 0;
  }
  FUZZ_CHECK(fuzzsupport::ReadFileBytes("MASTER.TXT", masterAfter) && masterAfter == masterBytes,
             "master file changed");
  FUZZ_CHECK(fuzzsupport::ReadFileBytes("OLD.TLE", rewritten), "element file gone");

  if (!expected.Completed) {
    FUZZ_CHECK(code == 1 && LastEndMessage() == "Input ended while a key was wanted",
               "merge did not stop where the keys ran out");
    FUZZ_CHECK(rewritten == oldBytes, "element file changed by a run cut off");
    FUZZ_CHECK(!fuzzsupport::ReadFileBytes("OLD.BAK", backup), "backup made by a run cut off");
    return 0;
  }
  std::string expectedBytes;
  for (const Entry& e : expected.Output)
    expectedBytes += e.Name + "\r\n" + e.Line1 + "\r\n" + e.Line2 + "\r\n";
  if (expectedBytes == oldBytes) {
    FUZZ_CHECK(!fuzzsupport::ReadFileBytes("OLD.BAK", backup), "backup made of an unchanged file");
  } else {
    FUZZ_CHECK(fuzzsupport::ReadFileBytes("OLD.BAK", backup), "no backup");
    FUZZ_CHECK(backup == oldBytes, "backup differs from the old file");
  }
  FUZZ_CHECK(code == -1, "merge ended the program");
  FUZZ_CHECK(fuzzsupport::CountEntriesStartingWith("OLD.TLE.") == 0 &&
                 fuzzsupport::CountEntriesStartingWith("OLD.BAK.") == 0,
             "temporary left behind");

  std::vector<Entry> output;
  FUZZ_CHECK(ParseOutput(rewritten, output), "rewritten file not whole entries of CR LF lines");
  // ZEN_FUZZ_DUMP=1 shows what an input stands for (reproducing a finding).
  if (std::getenv("ZEN_FUZZ_DUMP")) {
    auto show = [](const char* title, const std::vector<Entry>& entries) {
      std::fprintf(stderr, "%s:\n", title);
      for (const Entry& e : entries)
        std::fprintf(stderr, "  [%s]\n  [%s]\n  [%s]\n", e.Name.c_str(), e.Line1.c_str(),
                     e.Line2.c_str());
    };
    show("old", expected.Old);
    show("expected", expected.Output);
    show("written", output);
    std::fprintf(stderr, "screen:\n%s\n", WrittenBytes().c_str());
  }
  // Every old entry not deleted on Yes, in order, under its own name line,
  // with its own element lines or a master entry's; and nothing more.
  std::size_t j = 0;
  for (std::size_t k = 0; k < expected.Old.size(); ++k) {
    if (expected.DeletedOnYes[k]) continue;
    FUZZ_CHECK(j < output.size(), "an old entry is missing from the output");
    const Entry& written = output[j++];
    const Entry& old = expected.Old[k];
    FUZZ_CHECK(written.Name == old.Name, "entry out of order or under another name");
    FUZZ_CHECK(written == old || IsMasterPair(expected, written), "element lines from nowhere");
  }
  FUZZ_CHECK(j == output.size(), "output holds an entry that is not an old one");
  FUZZ_CHECK(output == expected.Output, "output differs from the merge rules");
  return 0;
}
