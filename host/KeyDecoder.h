#pragma once
// Turns the bytes a terminal sends for key presses into PC key codes: an
// extended key is 0 followed by its scan code, as the PC keyboard gives it.
#include <cstddef>
#include <cstdint>

struct KeyDecoder {
  std::uint8_t Pending[16] = {};  // bytes of an escape sequence or UTF-8 character begun
  std::size_t PendingCount = 0;
  std::uint8_t Ready[256] = {};  // decoded codes, a ring
  std::size_t ReadyStart = 0, ReadyCount = 0;
};

void ResetKeyDecoder(KeyDecoder& decoder);
void FeedKeyByte(KeyDecoder& decoder, std::uint8_t byte);
// Nothing followed within the key timeout (or the input ended): a lone ESC
// is the Escape key, an unfinished character is dropped.
void KeyInputPaused(KeyDecoder& decoder);
// True while a sequence is begun and more bytes may finish it.
bool KeyDecoderWaiting(const KeyDecoder& decoder);
bool KeyDecoderHasKey(const KeyDecoder& decoder);
// The next code; the caller checks KeyDecoderHasKey first.
std::uint8_t TakeDecodedKey(KeyDecoder& decoder);
