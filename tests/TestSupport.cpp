/*
 * Support code for the tests: a temporary working directory, whole-file and line helpers, a
 * fixture that resets shared program state around a test, and a builder of two-line orbital
 * elements. TempWorkDir changes the current directory of the whole process, so objects whose
 * lifetimes overlap must end in reverse order. File contents pass through in binary mode, which
 * keeps CR LF pairs as they are.
 */
#include "tests/TestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/ConsoleHelpers.h"
#include "host/Host.h"
#include "model/Observer.h"
#include "scheduler/ScheduleState.h"

TempWorkDir::TempWorkDir() {
  previous_ = std::filesystem::current_path();
  // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "zen-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
  std::filesystem::current_path(path_);
}

TempWorkDir::~TempWorkDir() {
  std::error_code ignored;
  // Step out of the directory before it is removed, so that the process does not stand in a
  // deleted one.
  std::filesystem::current_path(previous_, ignored);
  // A test may have made a directory read-only; give the rights back first.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  // The iterator visits only what lies below path_, so the directory itself needs its own call.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempWorkDir::Write(const std::string& relativeName, std::string_view bytes) const {
  auto full = path_ / relativeName;
  std::filesystem::create_directories(full.parent_path());
  WriteWholeFile(full, bytes);
}

std::string TempWorkDir::Read(const std::string& relativeName) const {
  return ReadWholeFile(path_ / relativeName);
}

bool TempWorkDir::Exists(const std::string& relativeName) const {
  return std::filesystem::exists(path_ / relativeName);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string DosLines(std::initializer_list<std::string_view> lines) {
  std::string all;
  for (auto line : lines) {
    all.append(line);
    all.append("\r\n");
  }
  return all;
}

void MemoryScreenTest::TearDown() {
  ExitCodeOf([] { ResetScheduleState(); });
}

void MemoryScreenTest::SetUp() {
  UseMemoryBackend();
  SetFixedClock(ClockReading{2026, 12, 22, 14, 0, 0, 0});
  ResetScheduleState();
  AskYesNoStyle = YesNoStyle::PauseAfterAnswer;
}

// Keys are relative to root, so snapshots of different roots compare equal when their files do.
// Directories leave no entry, not even empty ones.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), root).string()] = ReadWholeFile(entry.path());
  return files;
}

std::vector<std::string> FileLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Drops one CR, so CR LF and LF files give the same lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

int Count(std::string_view text, std::string_view part) {
  int n = 0;
  // Moving on by one character counts overlapping matches: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// Digits add their value, a minus adds 1, other characters nothing; the last digit of the sum is
// the result. "1 -2" gives 1+1+2 = '4'.
char ElementChecksum(std::string_view line) {
  int sum = 0;
  for (char c : line.substr(0, 68)) {
    if (c >= '0' && c <= '9') sum += c - '0';
    if (c == '-') ++sum;
  }
  return static_cast<char>('0' + sum % 10);
}

OrbitElements DraglessOrbit(double revsPerDay, double eccentricity, double inclinationDeg) {
  OrbitElements o;
  o.RevsPerDay = revsPerDay;
  o.Eccentricity = eccentricity;
  o.InclinationDeg = inclinationDeg;
  o.HalfMeanMotionRate = 0.0;
  return o;
}

// Always ten characters for a magnitude below 1, which the caller must keep to: digits + 1 skips
// the leading zero, so -0.00001234 becomes "-.00001234".
std::string RateField(double rate) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.8f", rate < 0 ? -rate : rate);
  return std::string(rate < 0 ? "-" : " ") + (digits + 1);
}

// The field widths add up to 68 columns, and the checksum becomes the 69th. A Number above 99999
// would shift the columns.
std::pair<std::string, std::string> ElementLines(const OrbitElements& o) {
  char line1[80], line2[80];
  std::snprintf(line1, sizeof line1, "1 %05dU 26001A   26%012.8f %s  00000-0  10000-3 0  999",
                o.Number, o.EpochDay, RateField(o.HalfMeanMotionRate).c_str());
  // Eccentricity is written as seven digits without the decimal point, rounded by the added 0.5:
  // 0.0012345 becomes 0012345.
  std::snprintf(line2, sizeof line2, "2 %05d %8.4f %8.4f %07ld %8.4f %8.4f %11.8f%5d", o.Number,
                o.InclinationDeg, o.NodeDeg, static_cast<long>(o.Eccentricity * 1e7 + 0.5),
                o.PerigeeDeg, o.MeanAnomalyDeg, o.RevsPerDay, 1234);
  std::string l1(line1), l2(line2);
  l1 += ElementChecksum(l1);
  l2 += ElementChecksum(l2);
  return {l1, l2};
}
