// Key decoding: VT/xterm cursor and function keys, Enter, Backspace, a lone
// Escape, and UTF-8 characters that code page 437 has.
#include "host/KeyDecoder.h"

#include <string_view>

#include "host/Cp437.h"
#include "host/KeyCodes.h"

namespace {

constexpr std::uint8_t Esc = 0x1B;

void Emit(KeyDecoder& d, std::uint8_t code) {
  if (d.ReadyCount == sizeof d.Ready) return;  // typed far ahead: the excess is lost
  d.Ready[(d.ReadyStart + d.ReadyCount) % sizeof d.Ready] = code;
  ++d.ReadyCount;
}

void EmitExtended(KeyDecoder& d, std::uint8_t scan) {
  if (d.ReadyCount + 2 > sizeof d.Ready) return;
  Emit(d, KeyExtended);
  Emit(d, scan);
}

void EmitPlain(KeyDecoder& d, std::uint8_t byte) {
  switch (byte) {
    case '\r':
    case '\n':
      Emit(d, KeyEnter);
      break;
    case 0x7F:
    case 0x08:
      Emit(d, 8);
      break;
    case 0:
      break;  // would read as the start of an extended key
    default:
      Emit(d, byte);
  }
}

// The letter that ends ESC [ x / ESC O x for the cursor keys, Home and End.
int ScanForLetter(std::uint8_t letter) {
  switch (letter) {
    case 'A':
      return ScanUp;
    case 'B':
      return ScanDown;
    case 'C':
      return ScanRight;
    case 'D':
      return ScanLeft;
    case 'H':
      return ScanHome;
    case 'F':
      return ScanEnd;
    default:
      return -1;
  }
}

// ESC [ n ~
int ScanForTilde(int n) {
  switch (n) {
    case 1:
    case 7:
      return ScanHome;
    case 4:
    case 8:
      return ScanEnd;
    case 2:
      return ScanInsert;
    case 3:
      return ScanDelete;
    case 5:
      return ScanPageUp;
    case 6:
      return ScanPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return ScanF1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return ScanF1 + 5 + (n - 17);
    default:
      return -1;
  }
}

// A whole control sequence: ESC, introducer, parameters, final byte.
void FinishSequence(KeyDecoder& d) {
  std::uint8_t introducer = d.Pending[1];
  std::uint8_t final = d.Pending[d.PendingCount - 1];
  std::string_view params(reinterpret_cast<const char*>(d.Pending + 2), d.PendingCount - 3);
  d.PendingCount = 0;
  int scan = -1;
  if (introducer == 'O') {
    if (params.empty()) {
      if (final >= 'P' && final <= 'S')
        scan = ScanF1 + (final - 'P');
      else
        scan = ScanForLetter(final);
    }
  } else if (!params.empty() && params[0] == '[') {
    // The Linux console's F1-F5: ESC [ [ A..E.
    if (params.size() == 1 && final >= 'A' && final <= 'E') scan = ScanF1 + (final - 'A');
  } else if (final == '~') {
    int n = 0;
    bool digits = !params.empty() && params.size() <= 3;
    for (char c : params) {
      if (c < '0' || c > '9')
        digits = false;
      else
        n = n * 10 + (c - '0');
    }
    if (digits) scan = ScanForTilde(n);
  } else if (params.empty() || params == "1") {
    scan = ScanForLetter(final);
  }
  // Keys the PC has no code for (modified keys, mouse reports) are dropped.
  if (scan >= 0) EmitExtended(d, static_cast<std::uint8_t>(scan));
}

std::size_t Utf8Length(std::uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

void FinishUtf8(KeyDecoder& d) {
  std::size_t n = d.PendingCount;
  char32_t c = d.Pending[0] & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (d.Pending[i] & 0x3F);
  d.PendingCount = 0;
  std::uint8_t byte = 0;
  // Over-long forms of ASCII are not characters; the rest maps where it can.
  if (c >= 0x80 && UnicodeToCp437(c, byte)) Emit(d, byte);
}

void Refeed(KeyDecoder& d, const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t copy[sizeof d.Pending];
  for (std::size_t i = 0; i < count; ++i) copy[i] = bytes[i];
  for (std::size_t i = 0; i < count; ++i) FeedKeyByte(d, copy[i]);
}

}  // namespace

void ResetKeyDecoder(KeyDecoder& decoder) { decoder = KeyDecoder{}; }

void FeedKeyByte(KeyDecoder& d, std::uint8_t b) {
  if (d.PendingCount == 0) {
    if (b == Esc || Utf8Length(b) > 0)
      d.Pending[d.PendingCount++] = b;
    else if (b < 0x80)
      EmitPlain(d, b);
    // A stray continuation byte or an invalid lead byte is dropped.
    return;
  }
  if (d.Pending[0] != Esc) {
    if ((b & 0xC0) != 0x80) {
      d.PendingCount = 0;  // the character broke off
      FeedKeyByte(d, b);
      return;
    }
    d.Pending[d.PendingCount++] = b;
    if (d.PendingCount == Utf8Length(d.Pending[0])) FinishUtf8(d);
    return;
  }
  if (d.PendingCount == 1) {
    if (b == '[' || b == 'O') {
      d.Pending[d.PendingCount++] = b;
      return;
    }
    // ESC before anything else is the Escape key, then that byte on its own.
    d.PendingCount = 0;
    Emit(d, KeyEscape);
    FeedKeyByte(d, b);
    return;
  }
  bool linuxFunction = d.Pending[1] == '[' && d.PendingCount == 2 && b == '[';
  if ((b >= 0x20 && b <= 0x3F) || linuxFunction) {
    if (d.PendingCount == sizeof d.Pending - 1) {
      d.PendingCount = 0;  // no key is this long: drop it
      return;
    }
    d.Pending[d.PendingCount++] = b;
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {
    d.Pending[d.PendingCount++] = b;
    FinishSequence(d);
    return;
  }
  // A control byte inside a sequence: the sequence is abandoned.
  d.PendingCount = 0;
  FeedKeyByte(d, b);
}

void KeyInputPaused(KeyDecoder& d) {
  if (d.PendingCount == 0) return;
  if (d.Pending[0] == Esc) {
    // Escape pressed on its own, then whatever followed it typed as keys.
    std::size_t count = d.PendingCount;
    std::uint8_t rest[sizeof d.Pending];
    for (std::size_t i = 1; i < count; ++i) rest[i - 1] = d.Pending[i];
    d.PendingCount = 0;
    Emit(d, KeyEscape);
    Refeed(d, rest, count - 1);  // introducer and parameters: plain bytes
    return;
  }
  d.PendingCount = 0;
}

bool KeyDecoderWaiting(const KeyDecoder& d) { return d.PendingCount > 0; }
bool KeyDecoderHasKey(const KeyDecoder& d) { return d.ReadyCount > 0; }

std::uint8_t TakeDecodedKey(KeyDecoder& d) {
  if (d.ReadyCount == 0) return 0;
  std::uint8_t code = d.Ready[d.ReadyStart];
  d.ReadyStart = (d.ReadyStart + 1) % sizeof d.Ready;
  --d.ReadyCount;
  return code;
}
