// Code page 437 and Unicode: the characters the screens use, and the way
// back for typed characters.
#include <gtest/gtest.h>

#include <string>

#include "base/Cp437.h"

namespace {

TEST(Cp437, KnownBytesShowAsTheirCharacters) {
  struct Case {
    std::uint8_t byte;
    char32_t unicode;
    const char* utf8;
  };
  const Case cases[] = {
      {'A', U'A', "A"},
      {0x00, U' ', " "},
      {0x01, U'\u263A', "\xE2\x98\xBA"},
      {0x7F, U'\u2302', "\xE2\x8C\x82"},
      {0x82, U'\u00E9', "\xC3\xA9"},
      {0x9E, U'\u20A7', "\xE2\x82\xA7"},
      {0xB0, U'\u2591', "\xE2\x96\x91"},
      {0xBA, U'\u2551', "\xE2\x95\x91"},
      {0xBB, U'\u2557', "\xE2\x95\x97"},
      {0xBC, U'\u255D', "\xE2\x95\x9D"},
      {0xC8, U'\u255A', "\xE2\x95\x9A"},
      {0xC9, U'\u2554', "\xE2\x95\x94"},
      {0xCD, U'\u2550', "\xE2\x95\x90"},
      {0xDB, U'\u2588', "\xE2\x96\x88"},
      {0xE1, U'\u00DF', "\xC3\x9F"},
      {0xE6, U'\u00B5', "\xC2\xB5"},
      {0xF8, U'\u00B0', "\xC2\xB0"},
      {0xFE, U'\u25A0', "\xE2\x96\xA0"},
      {0xFF, U'\u00A0', "\xC2\xA0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.unicode);
    std::string out;
    AppendCp437AsUtf8(out, c.byte);
    EXPECT_EQ(out, c.utf8);
  }
}

TEST(Cp437, EveryByteComesBackFromItsCharacter) {
  // Byte 00h shows as a blank, which comes back as 20h.
  for (int b = 1; b < 256; ++b) {
    std::uint8_t back = 0;
    ASSERT_TRUE(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(b)), back)) << b;
    EXPECT_EQ(back, b);
  }
  std::uint8_t none = 0;
  EXPECT_FALSE(UnicodeToCp437(U'\u20AC', none));  // the euro sign is not in it
}

}  // namespace
