// The site loop of a whole run on the memory backend: one page per site,
// each ended by a form feed, and none for lines that name no site.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "host/Host.h"
#include "scheduler/ZenplanRun.h"
#include "tests/TestSupport.h"

namespace {

class ZenplanRunTest : public MemoryScreenTest {
 protected:
  TempWorkDir work;

  void SetUp() override {
    MemoryScreenTest::SetUp();
    std::filesystem::copy(std::filesystem::path(ZEN_FIXTURES_DIR) / "screensrun", work.Path(),
                          std::filesystem::copy_options::recursive);
  }
};

TEST_F(ZenplanRunTest, SitesWithoutPassesGetHeaderAndPageBreakAndBlankLinesNothing) {
  // A blank line between the sites and an empty one after the last.
  work.Write("DATA/HOME.OBS", DosLines({"GREENWICH           00 51 28 38 N 000 00 05 W   46", "     ",
                                        "HOME                00 51 30 15 N 000 10 05 W  120", ""}));
  ScriptKeys(" \rn\r");                // start-up, HOME.OBS, no update, SAMPLE.TLE
  ScriptKeys("\x1b");                  // nothing marked: no site has a pass
  ScriptKeys("220000dec2026\r220600dec2026\r\r\r\r");

  RunZenplan();

  EXPECT_EQ(ScriptedKeysLeft(), 0u);
  const std::string report = work.Read("SCHEDULE.OUT");
  const std::string bottom = "\xC8" + std::string(76, '\xCD') + "\xBC\r\n";
  const std::string top = "\xC9" + std::string(76, '\xCD') + "\xBB\r\n";
  ASSERT_EQ(std::count(report.begin(), report.end(), '\f'), 2) << report;
  const std::size_t first = report.find('\f');
  // Each page is its header alone, the form feed straight after it.
  EXPECT_EQ(report.compare(0, top.size(), top), 0);
  EXPECT_EQ(report.compare(first - bottom.size(), bottom.size(), bottom), 0);
  EXPECT_EQ(report.compare(first + 1, top.size(), top), 0);
  EXPECT_EQ(report.size() - first - 1, first + 1);  // both pages the same size
  EXPECT_NE(report.find("GREENWICH"), std::string::npos);
  EXPECT_NE(report.find("HOME", first), std::string::npos);
  EXPECT_EQ(report.back(), '\f');
  EXPECT_EQ(WrittenBytes().find('\f'), std::string::npos);  // no page break on the screen
}

}  // namespace
