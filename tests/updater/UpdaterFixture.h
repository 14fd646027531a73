#pragma once
// Element lines with valid checksums, and the fixture of the updater's
// screen tests: memory backend, a data directory SAT\ in a temporary
// working directory, the master file SAT\MASTER.TLE.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"
#include "tests/TestSupport.h"

// The digit that makes a line of 68 columns pass: digits by value, "-" 1,
// "+" 2 on line 1; digits only on line 2.
char ChecksumDigit(std::string_view first68, bool lineOne);

// Line 1 of satellite number (5 characters), epoch (14 characters
// YYDDD.DDDDDDDD) and the last three digits of the element set number.
// dragExponentSign is column 60; with plusCountedAsZero the checksum is made
// as if a "+" there were a blank.
std::string Line1(std::string_view number, std::string_view epoch, std::string_view elementSet,
                  char dragExponentSign = '-', bool plusCountedAsZero = false);
std::string Line2(std::string_view number, std::string_view meanAnomaly = "325.0288");
// The same line with a wrong checksum digit.
std::string BadChecksum(std::string line);

struct Entry {
  std::string Name, L1, L2;
};
// Entries as DOS lines, each ended with CR LF.
std::string EntryLines(const std::vector<Entry>& entries);

class UpdaterTest : public MemoryScreenTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens SAT\MASTER.TLE as the start-up leaves it, with no header lines.
  void OpenMaster(int headerLines = 0);
  // Writes SAT\BASE.TLE and SAT\MASTER.TLE, scripts the keys and merges;
  // returns the exit code the program ended with (-1 for a normal return).
  int Merge(const std::string& oldFile, const std::string& masterFile, std::string_view keys);

  int TonesOf(int hertz) const;
  TempWorkDir dir;
};
