#pragma once
// Shared test helpers: temporary working directories, files, and the memory
// backend set up for a screen test.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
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

// Base fixture of screen tests: memory backend, fixed clock, every program
// record reset. The files a test left open are closed at its end, while
// the directories of the test still exist.
class MemoryScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};
