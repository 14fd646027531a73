#pragma once
// Shared test helpers: temporary working directories, files, and the memory
// backend set up for a screen test.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/Host.h"

// A fresh temporary directory that is also the current directory while the
// object lives; the old current directory comes back at the end.
class TempWorkDir {
 public:
  TempWorkDir();
  ~TempWorkDir();
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  // Writes bytes exactly as given (use "\r\n" for DOS line ends).
  void Write(const std::string& relativeName, std::string_view bytes) const;
  std::string Read(const std::string& relativeName) const;
  bool Exists(const std::string& relativeName) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

std::string ReadWholeFile(const std::filesystem::path& path);
// Every file of a directory tree with its bytes, by path from the root.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);
// Joins lines with CR LF after each.
std::string DosLines(std::initializer_list<std::string_view> lines);
// The lines of a file, each without its CR LF (or LF).
std::vector<std::string> FileLines(const std::filesystem::path& path);
// How often part occurs in text, overlaps counted.
int Count(std::string_view text, std::string_view part);
// The checksum digit of an element line: the sum of its digits over the
// first 68 columns, a minus sign counting 1, modulo 10.
char ElementChecksum(std::string_view line);

// Satellite builders: the orbit of one element set, in the units of the
// two-line format, and its two lines.
struct OrbitElements {
  int Number = 99001;
  double EpochDay = 354.5;  // day of 2026, 1.0 = 1 January 0h
  double InclinationDeg = 51.6;
  double NodeDeg = 150.0;
  double Eccentricity = 0.0004;
  double PerigeeDeg = 60.0;
  double MeanAnomalyDeg = 300.0;
  double RevsPerDay = 15.5;
  double HalfMeanMotionRate = 0.0001;  // rev/day^2
};
// An orbit without drag, of the given shape: the odd orbits' tests.
OrbitElements DraglessOrbit(double revsPerDay, double eccentricity, double inclinationDeg);
// " .00016717" or "-.00000036": the mean motion rate field, |rate| < 1.
std::string RateField(double rate);
// Line 1 and line 2 of the two-line format, checksums included.
std::pair<std::string, std::string> ElementLines(const OrbitElements& o);

// Base fixture of screen tests: memory backend, fixed clock, every program
// record reset. The files a test left open are closed at its end, while
// the directories of the test still exist.
class MemoryScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};
