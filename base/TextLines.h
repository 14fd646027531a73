#pragma once
// Lines of a text held in memory, as every reader of the system's files
// takes them, and control characters made harmless for a terminal.
#include <string>
#include <string_view>
#include <vector>

// The text before its first Ctrl-Z (1Ah): a DOS editor's end of file mark
// ends the data, whatever follows it.
std::string_view BeforeCtrlZ(std::string_view bytes);

// The lines of bytes: a line ends at CR LF, at CR alone or at LF alone, and
// a Ctrl-Z ends the text. A final line end gives no empty last line.
std::vector<std::string_view> TextLines(std::string_view bytes);

// Whether a byte is a control character (00h-1Fh, 7Fh) a terminal would act on.
constexpr bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// A line read from outside with every control character turned into a
// blank, so that a name can be printed anywhere without acting on the
// terminal.
std::string ControlsBlanked(std::string_view text);
void BlankControls(std::string& text);

// A value quoted in a message, its control characters written as \xHH, so
// the message stays one plain line that does nothing to the terminal.
std::string ControlsEscaped(std::string_view text);
