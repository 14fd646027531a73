/*
 * Builds satellite entries with matching checksums and runs a single merge on them with scripted
 * keys. A test joins its entries into file text, and Merge writes that text to disk, loads the
 * master, queues the keys and calls the updater; the test then looks at the files, the screen and
 * the tones. The updater keeps its state in globals, so it is reset before and after each test.
 * The master has to be on disk before it is opened.
 */
#include "tests/updater/UpdaterFixture.h"

#include "console/ConsoleHelpers.h"
#include "elements/ElementFormat.h"
#include "updater/ElementMerge.h"
#include "updater/MergeScreens.h"
#include "updater/UpdaterState.h"

char ChecksumDigit(std::string_view first68, bool lineOne) {
  int sum = 0;
  for (char c : first68) {
    if (c >= '0' && c <= '9')
      sum += c - '0';
    else if (lineOne && c == '-')
      sum += 1;
    else if (lineOne && c == '+')
      sum += 2;
  }
  return static_cast<char>('0' + sum % 10);
}

// The parts before the sign take 59 characters, which puts it in column 60. Arguments of other
// widths fail the length check.
std::string Line1(std::string_view number, std::string_view epoch, std::string_view elementSet,
                  char dragExponentSign, bool plusCountedAsZero) {
  std::string line = "1 " + std::string(number) + "U 98067A   " + std::string(epoch) +
                     "  .00002182  00000-0  11606" + dragExponentSign + "4 0  " +
                     std::string(elementSet);
  EXPECT_EQ(line.size(), 68u) << line;
  std::string forSum = line;
  // Changed in the copy used for the sum; the returned line keeps its plus sign.
  if (plusCountedAsZero) forSum[59] = ' ';
  return line + ChecksumDigit(forSum, true);
}

std::string Line2(std::string_view number, std::string_view meanAnomaly) {
  std::string line = "2 " + std::string(number) + "  51.6416 247.4627 0006703 130.5360 " +
                     std::string(meanAnomaly) + " 15.72125391 5635";
  EXPECT_EQ(line.size(), 68u) << line;
  return line + ChecksumDigit(line, false);
}

std::string BadChecksum(std::string line) {
  // The next digit, with 9 going to 0, is sure to differ. The line must not be empty.
  line.back() = line.back() == '9' ? '0' : static_cast<char>(line.back() + 1);
  return line;
}

std::string EntryLines(const std::vector<Entry>& entries) {
  std::string all;
  for (const Entry& e : entries) all += e.Name + "\r\n" + e.L1 + "\r\n" + e.L2 + "\r\n";
  return all;
}

void UpdaterTest::SetUp() {
  // First, as the steps below need the memory backend.
  MemoryScreenTest::SetUp();
  ResetUpdaterState();
  ResetElementDates();
  AskYesNoStyle = YesNoStyle::NoPause;
  ReadToday();  // 2026-12-22: day 356
}

void UpdaterTest::TearDown() {
  // Read handles only: a rewrite left open is dropped, never renamed over.
  CloseText(MasterFile);
  CloseText(ElementMerge.BackupFile);
  ResetUpdaterState();
}

void UpdaterTest::OpenMaster(int headerLines) {
  UpdaterConfig.UpdateDirectory = "SAT\\";
  UpdaterConfig.MasterFileName = "MASTER.TLE";
  UpdaterConfig.MasterFilePath = "SAT\\MASTER.TLE";
  ASSERT_TRUE(UseMasterBytes(ReadWholeFile(dir.Path() / "SAT" / "MASTER.TLE"),
                             UpdaterConfig.MasterFilePath,
                             IdentityOf(UpdaterConfig.MasterFilePath)));
  MasterHeaderLines = static_cast<std::int16_t>(headerLines);
}

int UpdaterTest::Merge(const std::string& oldFile, const std::string& masterFile,
                       std::string_view keys) {
  dir.Write("SAT/BASE.TLE", oldFile);
  dir.Write("SAT/MASTER.TLE", masterFile);
  OpenMaster();
  ScriptKeys(keys);
  return ExitCodeOf([] { UpdateElementFile("SAT\\BASE.TLE", "99999"); });
}

int UpdaterTest::TonesOf(int hertz) const {
  int count = 0;
  for (const ToneRecord& tone : RecordedTones()) count += tone.Hertz == hertz;
  return count;
}
