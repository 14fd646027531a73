// Text files: the DOS line rules for reading, CR LF for writing, and the
// replacing write.
#include <gtest/gtest.h>

#include "host/Files.h"
#include "tests/TestSupport.h"

namespace {

// Checks how text files are split into lines when read and ended when written. ReadAll writes raw
// bytes to IN.TXT, opens it through the shared TextFile and collects lines until TextEof is true.
// It leaves the file open, so a test that calls it repeatedly closes the file in between; TearDown
// closes the last one.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override { UseMemoryBackend(); }
  void TearDown() override { CloseText(file); }

  // Every line of the file as read into a text of the given capacity.
  template <std::size_t N>
  std::vector<std::string> ReadAll(std::string_view bytes) {
    dir.Write("IN.TXT", bytes);
    OpenText(file, "IN.TXT");
    std::vector<std::string> lines;
    // The end is tested before each read, so an empty file gives no lines and not one empty line.
    while (!TextEof(file)) {
      FixedText<N> line;
      ReadLine(file, line);
      lines.push_back(line.Str());
    }
    return lines;
  }

  TempWorkDir dir;
  TextFile file;
};

using Lines = std::vector<std::string>;

TEST_F(TextFileTest, LineEndsOfEveryKindEndALine) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  // CR LF counts as one end, but LF CR as two, with an empty line between. Bytes after Ctrl-Z are
  // never seen.
  const Case cases[] = {
      {"CR LF", "AB\r\nCD\r\n", {"AB", "CD"}},
      {"LF", "AB\nCD\n", {"AB", "CD"}},
      {"CR", "AB\rCD\r", {"AB", "CD"}},
      {"mixed", "A\r\nB\nC\rD", {"A", "B", "C", "D"}},
      {"empty lines", "\r\n\n\r", {"", "", ""}},
      {"LF CR is two ends", "A\n\rB", {"A", "", "B"}},
      {"last line without end", "AB\r\nCD", {"AB", "CD"}},
      {"empty file", "", {}},
      {"Ctrl-Z ends the file",
       "AB\r\n\x1A"
       "CD\r\n",
       {"AB"}},
      {"Ctrl-Z inside a line",
       "AB\x1A"
       "CD\r\n",
       {"AB"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll<80>(c.bytes), c.lines);
    CloseText(file);
  }
}

TEST_F(TextFileTest, LongLineKeepsItsStartAndSkipsTheRest) {
  // With a capacity of 3, ABCDEF gives ABC, and the next read starts at GH and not at DEF.
  EXPECT_EQ(ReadAll<3>("ABCDEF\r\nGH\r\nIJKL"), (Lines{"ABC", "GH", "IJK"}));
}

TEST_F(TextFileTest, AnInputWithoutAnEndStopsAtTheSizeLimit) {
  // A device that gives bytes for ever (no line end in them, either).
  int code = ExitCodeOf([&] {
    OpenText(file, "/dev/zero");
    FixedText<80> line;
    ReadLine(file, line);
  });
  EXPECT_EQ(code, ErrNotEnoughMemory);
  EXPECT_EQ(LastRunTimeError(), "Runtime error 8: larger than 64 MB in /dev/zero");
  std::string bytes;
  EXPECT_EQ(ReadFileBytes("/dev/zero", bytes), ErrNotEnoughMemory);
  // The bytes read before the limit was hit are not handed out.
  EXPECT_TRUE(bytes.empty());
}

TEST_F(TextFileTest, EofIsTrueRightAfterTheLastLine) {
  dir.Write("IN.TXT", "ABC\r\n");
  OpenText(file, "IN.TXT");
  EXPECT_FALSE(TextEof(file));
  FixedText<10> line;
  ReadLine(file, line);
  EXPECT_EQ(line, "ABC");
  EXPECT_TRUE(TextEof(file));
  ReadLine(file, line);  // reading on at the end yields empty lines
  EXPECT_EQ(line, "");
}

TEST_F(TextFileTest, WrittenLinesEndWithCrLf) {
  CreateText(file, "OUT.TXT");
  WriteFileLine(file, "ONE");
  WriteFileText(file, "TW");
  WriteFileText(file, "O");
  // Without a text it only ends the line that the two writes before it built up.
  WriteFileLine(file);
  WriteFileLine(file, "\x0C");
  CloseText(file);
  EXPECT_EQ(dir.Read("OUT.TXT"), "ONE\r\nTWO\r\n\x0C\r\n");
}

}  // namespace
