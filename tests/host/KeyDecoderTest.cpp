// Key decoding: what a terminal sends for each key, and the PC codes it
// gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/KeyDecoder.h"

namespace {

using Codes = std::vector<int>;

// Feeds the bytes; a pause (nothing follows) after them when paused is set.
Codes Decode(const std::string& bytes, bool paused = true) {
  // A new decoder for each call, so an unfinished sequence cannot leak into the next case.
  KeyDecoder decoder;
  // Plain char may be signed; without the cast a byte such as C3h would arrive as a negative
  // number.
  for (char c : bytes) FeedKeyByte(decoder, static_cast<std::uint8_t>(c));
  // The pause settles what is still open: a lone ESC becomes 27 only now.
  if (paused) KeyInputPaused(decoder);
  Codes codes;
  while (KeyDecoderHasKey(decoder)) codes.push_back(TakeDecodedKey(decoder));
  return codes;
}

TEST(KeyDecoder, TerminalKeysGiveTheirPcCodes) {
  struct Case {
    const char* name;
    std::string bytes;
    Codes codes;
  };
  // A key without a character gives two codes, 0 and then its scan code: ESC [ A becomes 0, 72. A
  // sequence cut off by the pause comes out as its single bytes, while a complete but unknown one
  // gives nothing. Some literals are split because a hex escape would swallow a following "a" or
  // "b" as another digit.
  const Case cases[] = {
      {"up", "\x1b[A", {0, 72}},
      {"down", "\x1b[B", {0, 80}},
      {"right", "\x1b[C", {0, 77}},
      {"left", "\x1b[D", {0, 75}},
      {"SS3 up", "\x1bOA", {0, 72}},
      {"SS3 left", "\x1bOD", {0, 75}},
      {"Home", "\x1b[H", {0, 71}},
      {"Home ~", "\x1b[1~", {0, 71}},
      {"Home rxvt", "\x1b[7~", {0, 71}},
      {"End", "\x1b[F", {0, 79}},
      {"End SS3", "\x1bOF", {0, 79}},
      {"End ~", "\x1b[4~", {0, 79}},
      {"PgUp", "\x1b[5~", {0, 73}},
      {"PgDn", "\x1b[6~", {0, 81}},
      {"Ins", "\x1b[2~", {0, 82}},
      {"Del", "\x1b[3~", {0, 83}},
      {"F1", "\x1bOP", {0, 59}},
      {"F4", "\x1bOS", {0, 62}},
      {"F1 ~", "\x1b[11~", {0, 59}},
      {"F5", "\x1b[15~", {0, 63}},
      {"F6", "\x1b[17~", {0, 64}},
      {"F10", "\x1b[21~", {0, 68}},
      {"F1 console", "\x1b[[A", {0, 59}},
      {"F5 console", "\x1b[[E", {0, 63}},
      {"CR", "\r", {13}},
      {"LF", "\n", {13}},
      {"DEL", "\x7f", {8}},
      {"BS", "\b", {8}},
      {"printable", "a Z~", {'a', ' ', 'Z', '~'}},
      {"lone ESC", "\x1b", {27}},
      {"ESC ESC", "\x1b\x1b", {27, 27}},
      {"ESC then a key", "\x1bx", {27, 'x'}},
      {"ESC [ cut off", "\x1b[", {27, '['}},
      {"keys in a row", "\x1b[Ay\x1b[B", {0, 72, 'y', 0, 80}},
      {"UTF-8 e acute", "\xC3\xA9", {0x82}},
      {"UTF-8 box corner", "\xE2\x95\x94", {0xC9}},
      {"UTF-8 not in CP437",
       "\xE2\x82\xAC"
       "a",
       {'a'}},
      {"broken UTF-8",
       "\xC3"
       "a",
       {'a'}},
      {"stray continuation",
       "\xA9"
       "b",
       {'b'}},
      {"modified arrow dropped", "\x1b[1;5Aq", {'q'}},
      {"unknown ~ key dropped", "\x1b[99~q", {'q'}},
      {"mouse-like report dropped", "\x1b[<0;1;1Mq", {'q'}},
      {"NUL dropped", std::string("\0x", 2), {'x'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.codes);
  }
}

TEST(KeyDecoder, EscapeWaitsForWhatFollowsUntilThePause) {
  KeyDecoder decoder;
  FeedKeyByte(decoder, 0x1B);
  EXPECT_FALSE(KeyDecoderHasKey(decoder));
  // ESC may be a key or the start of a sequence, so it is held back and reported as waiting.
  EXPECT_TRUE(KeyDecoderWaiting(decoder));
  FeedKeyByte(decoder, '[');
  FeedKeyByte(decoder, 'A');
  EXPECT_FALSE(KeyDecoderWaiting(decoder));
  ASSERT_TRUE(KeyDecoderHasKey(decoder));
  // The pair is taken one code at a time, the 0 first.
  EXPECT_EQ(TakeDecodedKey(decoder), 0);
  EXPECT_EQ(TakeDecodedKey(decoder), 72);
  // A half UTF-8 character at the pause is dropped, nothing else.
  FeedKeyByte(decoder, 0xC3);
  KeyInputPaused(decoder);
  EXPECT_FALSE(KeyDecoderHasKey(decoder));
  EXPECT_FALSE(KeyDecoderWaiting(decoder));
}

TEST(KeyDecoder, AnOverlongSequenceIsNoKeyAndDecodingGoesOn) {
  Codes codes = Decode("\x1b[" + std::string(40, '1') + "~\r\x1b[A");
  ASSERT_GE(codes.size(), 4u);
  // Only the last four codes are fixed; what the forty digits give before them is left open.
  EXPECT_EQ(Codes(codes.end() - 4, codes.end()), (Codes{'~', 13, 0, 72}));
  // The single 0 belongs to the final arrow key, so the overlong sequence produced no extended
  // key.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1);
}

}  // namespace
