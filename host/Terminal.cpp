// The terminal backend: renders the cell copy of the PC screen to an ANSI
// terminal confined to 80 x 25, reads keys in raw mode, and gives the
// terminal back as it was found at every end of the program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "host/Backend.h"
#include "host/Cp437.h"
#include "host/Descriptor.h"
#include "host/Files.h"
#include "host/KeyDecoder.h"
#include "host/Signals.h"

using namespace hostimpl;

namespace {

constexpr int InputFd = STDIN_FILENO;
constexpr int OutputFd = STDOUT_FILENO;
constexpr int KeyTimeoutMs = 50;  // a lone ESC is the Escape key after this
constexpr long long FlushIntervalMs = 50;
constexpr std::size_t FlushAtBytes = 64 * 1024;

struct TerminalState {
  int TtyFd = -1;  // the terminal whose input mode is changed
  termios Original{};
  bool HaveOriginal = false;
  bool InputEnded = false;
  std::string Out;       // output not yet written
  int DrawnColour = -1;  // the SGR colours last sent; -1 unknown
  int DrawnBackground = -1;
  int DrawnLine = 0;  // where the terminal's cursor stands; 0 unknown
  int DrawnColumn = 0;
  long long LastFlushMs = 0;
  long long LastKeyByteMs = 0;
  bool ToneSounding = false;
  bool Plain = false;      // NO_COLOR: no colours, highlights in reverse video
  bool AsciiOnly = false;  // the locale is not UTF-8: box drawing in ASCII
  KeyDecoder Keys;
};
TerminalState Term;

// Read by the signal handlers.
volatile sig_atomic_t Owned = 0;          // raw mode and scroll region are in force
volatile sig_atomic_t RepaintWanted = 0;  // after a stop and continue, or a resize
volatile sig_atomic_t Drawing = 0;        // the screen is drawn: the cursor is ours to place
volatile sig_atomic_t SpinnerShown = 0;   // a cell only shows that work goes on:
volatile sig_atomic_t SpinnerLine = 0;    //   this one
volatile sig_atomic_t SpinnerColumn = 0;
// The last cells written: one cell with the cursor left on it is a spinner
// face, even before the spinner has said so.
volatile sig_atomic_t LastChangeLine = 0, LastChangeFrom = 0, LastChangeTo = 0;
int WakeRead = -1, WakeWrite = -1;  // a handler's wake-up for a wait on keys

long long NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// ---- async-signal-safe pieces ----

// A terminal that is gone takes nothing more: a failure is dropped.
void WriteRaw(const char* bytes, std::size_t size) { WriteAllBytes(OutputFd, bytes, size); }

void AppendRaw(char* buffer, std::size_t& n, const char* text) {
  while (*text) buffer[n++] = *text++;
}

void AppendRawNumber(char* buffer, std::size_t& n, int value) {
  char digits[12];
  int count = 0;
  if (value <= 0) value = 1;
  while (value > 0 && count < 11) {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  while (count > 0) buffer[n++] = digits[--count];
}

void EnterRawMode() {
  if (!Term.HaveOriginal) return;
  termios raw = Term.Original;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;  // Ctrl-C still ends the program, Ctrl-Z still stops it
  // No flush of the output at Ctrl-C: the screen is given back in order,
  // and a pseudo-terminal flushed under a writer can leave it waiting.
  raw.c_lflag |= NOFLSH;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(Term.TtyFd, TCSADRAIN, &raw);
}

// Attributes, scroll region and cursor back to normal, the cursor where the
// program left it (on a fresh line), the input mode as it was found.
// Safe inside a signal handler: only write and tcsetattr.
void AppendRawMove(char* buffer, std::size_t& n, int line, int column) {
  AppendRaw(buffer, n, "\x1b[");
  AppendRawNumber(buffer, n, line);
  AppendRaw(buffer, n, ";");
  AppendRawNumber(buffer, n, column);
  AppendRaw(buffer, n, "H");
}

bool LineHasText(int line) {
  for (const ScreenCell& cell : Screen.Cells[line - 1])
    if (cell.Char != ' ' && cell.Char != 0) return true;
  return false;
}

void RestoreTerminalNow() {
  char sequence[96];
  std::size_t n = 0;
  // CAN first: ends any control sequence an interrupted write left open.
  // Resetting the scroll region homes the cursor: before anything is drawn
  // it goes back where it stood, below the size message.
  AppendRaw(sequence, n,
            Drawing ? "\x18\x1b[0m\x1b[r"
                    : "\x18\x1b[0m\x1b"
                      "7\x1b[r\x1b"
                      "8");
  if (Drawing) {
    // A spinner face is no part of what the program shows: the one it has
    // flagged, or one just written under the cursor that it had no time to.
    int faceLine = SpinnerLine, faceColumn = SpinnerColumn;
    bool spinner = SpinnerShown;
    if (!spinner && LastChangeLine == Screen.CursorLine && LastChangeFrom == Screen.CursorColumn &&
        LastChangeTo == Screen.CursorColumn && Screen.CursorLine >= 1 &&
        Screen.CursorLine <= ScreenLines && Screen.CursorColumn >= 1 &&
        Screen.CursorColumn <= ScreenColumns) {
      char face =
          static_cast<char>(Screen.Cells[Screen.CursorLine - 1][Screen.CursorColumn - 1].Char);
      if (face == '-' || face == '\\' || face == '|' || face == '/') {
        spinner = true;
        faceLine = Screen.CursorLine;
        faceColumn = Screen.CursorColumn;
      }
    }
    // A face already on the terminal whose cell the program has since
    // blanked (a report line's leading blanks) but not yet drawn.
    if (!spinner && faceLine >= 1 && faceLine <= ScreenLines && faceColumn >= 1 &&
        faceColumn <= ScreenColumns && Screen.Cells[faceLine - 1][faceColumn - 1].Char == ' ')
      spinner = true;
    if (spinner && faceLine >= 1 && faceLine <= ScreenLines && faceColumn >= 1 &&
        faceColumn <= ScreenColumns) {
      SpinnerShown = 0;
      Screen.Cells[faceLine - 1][faceColumn - 1].Char = ' ';
      AppendRawMove(sequence, n, faceLine, faceColumn);
      AppendRaw(sequence, n, " ");
    }
    // The shell's prompt goes on a fresh line below the last text.
    int lowest = Screen.CursorColumn != 1 ? Screen.CursorLine : 0;
    for (int line = ScreenLines; line > lowest; --line)
      if (LineHasText(line)) {
        lowest = line;
        break;
      }
    if (lowest == 0) {
      AppendRawMove(sequence, n, 1, 1);
    } else {
      AppendRawMove(sequence, n, lowest, 1);
      AppendRaw(sequence, n, "\r\n");
    }
  }
  AppendRaw(sequence, n, "\x1b[?25h");
  WriteRaw(sequence, n);
  if (Term.HaveOriginal) ::tcsetattr(Term.TtyFd, TCSADRAIN, &Term.Original);
  Owned = 0;
}

// The end handler's step for the terminal: it is given back as it was.
void RestoreTerminalIfOwned() {
  if (Owned) RestoreTerminalNow();
}

void Wake() {
  if (WakeWrite < 0) return;
  char byte = 0;
  ssize_t ignored = ::write(WakeWrite, &byte, 1);
  (void)ignored;
}

void OnStop(int) {
  int savedErrno = errno;
  bool wasOwned = Owned;
  if (wasOwned) RestoreTerminalNow();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  // Continued (fg): take the terminal again; the next flush repaints.
  struct sigaction again {};
  again.sa_handler = OnStop;
  sigemptyset(&again.sa_mask);
  ::sigaction(SIGTSTP, &again, nullptr);
  if (wasOwned) {
    EnterRawMode();
    Owned = 1;
    RepaintWanted = 1;
    Wake();
  }
  errno = savedErrno;
}

void OnContinue(int) {
  // Stopped by a signal that cannot be caught: the shell may have changed
  // the input mode meanwhile.
  int savedErrno = errno;
  if (Owned) {
    EnterRawMode();
    RepaintWanted = 1;
    Wake();
  }
  errno = savedErrno;
}

void OnResize(int) {
  int savedErrno = errno;
  if (Owned) {
    RepaintWanted = 1;  // the terminal may have dropped the scroll region
    Wake();
  }
  errno = savedErrno;
}

// A pipe that the handlers write to, so that a wait on keys ends at once
// when a repaint is wanted, however close the signal came to the wait.
void OpenWakePipe() {
  if (WakeRead >= 0) return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  WakeRead = ends[0];
  WakeWrite = ends[1];
}

void DrainWakePipe() {
  char bytes[64];
  while (WakeRead >= 0 && ::read(WakeRead, bytes, sizeof bytes) > 0) {
  }
}

void InstallHandlers() {
  SetEndSignalHook(RestoreTerminalIfOwned);
  WatchEndSignals();
  struct sigaction other {};
  sigemptyset(&other.sa_mask);
  other.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &other, nullptr);
  other.sa_handler = OnContinue;
  ::sigaction(SIGCONT, &other, nullptr);
  other.sa_handler = OnResize;
  ::sigaction(SIGWINCH, &other, nullptr);
}

// Signals that touch the terminal wait while a buffer is being written, so a
// restore never lands inside an escape sequence.
struct SignalsHeld {
  sigset_t old;
  SignalsHeld() {
    sigset_t held = EndSignalSet();
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    sigaddset(&held, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &held, &old);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// ---- rendering ----

// PC colour numbers to ANSI ones: blue/red and cyan/brown trade places.
constexpr int AnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(int value) { Term.Out += std::to_string(value); }

void SetColours(int colour, int background) {
  if (Term.Plain) {
    // Only a highlight (any background but black) is shown, as reverse video.
    colour = LightGrey;
    background = background == Black ? Black : LightGrey;
    if (colour == Term.DrawnColour && background == Term.DrawnBackground) return;
    Term.Out += background == Black ? "\x1b[0m" : "\x1b[0;7m";
    Term.DrawnColour = colour;
    Term.DrawnBackground = background;
    return;
  }
  if (colour == Term.DrawnColour && background == Term.DrawnBackground) return;
  Term.Out += "\x1b[";
  AppendNumber(colour >= 8 ? 90 + AnsiOf[colour & 7] : 30 + AnsiOf[colour & 7]);
  Term.Out += ';';
  AppendNumber(40 + AnsiOf[background & 7]);
  Term.Out += 'm';
  Term.DrawnColour = colour;
  Term.DrawnBackground = background;
}

// Without UTF-8 the box drawing goes out as ASCII, and every other
// character beyond ASCII as "?".
char AsciiOf(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0) return ' ';
  switch (byte) {
    case 0xB3:
    case 0xBA:
      return '|';
    case 0xC4:
      return '-';
    case 0xCD:
      return '=';
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
      return '#';
    default:
      return byte >= 0xB4 && byte <= 0xDA ? '+' : '?';
  }
}

void AppendCell(std::uint8_t byte) {
  if (Term.AsciiOnly)
    Term.Out += AsciiOf(byte);
  else
    AppendCp437AsUtf8(Term.Out, byte);
}

void MoveTo(int line, int column) {
  if (line == Term.DrawnLine && column == Term.DrawnColumn) return;
  Term.Out += "\x1b[";
  AppendNumber(line);
  Term.Out += ';';
  AppendNumber(column);
  Term.Out += 'H';
  Term.DrawnLine = line;
  Term.DrawnColumn = column;
}

// Cells changed since the last flush. Only the last state of a cell goes
// out, so a spinner turning thousands of times between two flushes costs one
// cell; untouched cells are never redrawn, so a child program's screen that
// is kept stays where the copy was not written over.
struct DirtyCells {
  bool Cell[ScreenLines][ScreenColumns];
  bool Line[ScreenLines];
};
DirtyCells Dirty{};

void MarkDirty(int line, int fromColumn, int toColumn) {
  if (line < 1 || line > ScreenLines) return;
  for (int c = std::max(fromColumn, 1); c <= std::min(toColumn, ScreenColumns); ++c)
    Dirty.Cell[line - 1][c - 1] = true;
  Dirty.Line[line - 1] = true;
}

void MarkAllDirty() {
  for (int line = 1; line <= ScreenLines; ++line) MarkDirty(line, 1, ScreenColumns);
}

void DrawDirtyLine(int line) {
  if (!Dirty.Line[line - 1]) return;
  Dirty.Line[line - 1] = false;
  for (int c = 1; c <= ScreenColumns; ++c) {
    if (!Dirty.Cell[line - 1][c - 1]) continue;
    Dirty.Cell[line - 1][c - 1] = false;
    const ScreenCell& cell = Screen.Cells[line - 1][c - 1];
    MoveTo(line, c);
    SetColours(cell.Colour, cell.Background);
    AppendCell(cell.Char);
    // After column 80 the terminal waits to wrap; where its cursor is then
    // is not ours to know, so the next move is always sent.
    if (c == ScreenColumns)
      Term.DrawnLine = 0;
    else
      Term.DrawnColumn = c + 1;
  }
}

void DrawDirtyCells() {
  for (int line = 1; line <= ScreenLines; ++line) DrawDirtyLine(line);
}

void ForgetDrawnState() {
  Term.DrawnColour = Term.DrawnBackground = -1;
  Term.DrawnLine = Term.DrawnColumn = 0;
}

void AppendCursorVisibility() { Term.Out += Screen.CursorShown ? "\x1b[?25h" : "\x1b[?25l"; }

// Scroll region 1-25, then every cell from the copy at the next flush.
void AppendRepaint() {
  ForgetDrawnState();
  Term.Out += "\x1b[0m\x1b[1;25r";
  MarkAllDirty();
  AppendCursorVisibility();
}

void Flush() {
  // A repaint asked for while the last one went out is made at once too.
  do {
    if (!Owned) return;
    SignalsHeld held;
    if (RepaintWanted) {
      RepaintWanted = 0;
      AppendRepaint();
    }
    DrawDirtyCells();
    MoveTo(Screen.CursorLine, Screen.CursorColumn);
    WriteRaw(Term.Out.data(), Term.Out.size());
    Term.Out.clear();
    Term.LastFlushMs = NowMs();
  } while (RepaintWanted);
}

void FlushIfDue() {
  if (Term.Out.size() >= FlushAtBytes || NowMs() - Term.LastFlushMs >= FlushIntervalMs) Flush();
}

// Raw mode, scroll region, and the screen drawn from the copy or left as is.
void TakeOver(bool repaint) {
  EnterRawMode();
  Owned = 1;
  Drawing = 1;
  ForgetDrawnState();
  if (repaint) {
    AppendRepaint();
  } else {
    Term.Out += "\x1b[0m\x1b[1;25r";
    AppendCursorVisibility();
  }
  Flush();
}

// ---- the start ----

bool TerminalSize(int& rows, int& columns) {
  winsize size{};
  int fd = ::isatty(OutputFd) ? OutputFd : Term.TtyFd;
  if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

bool TooSmall(int& rows, int& columns) {
  return TerminalSize(rows, columns) && (rows < ScreenLines || columns < ScreenColumns);
}

// Before anything else: a terminal smaller than the PC screen is named, and
// the program waits until it is enlarged (Ctrl-C ends it there).
void WaitForLargeEnoughTerminal() {
  int rows = 0, columns = 0;
  if (!TooSmall(rows, columns)) return;
  std::string line = "Terminal of " + std::to_string(columns) + " x " + std::to_string(rows) +
                     " found, " + std::to_string(ScreenColumns) + " x " +
                     std::to_string(ScreenLines) + " needed: please enlarge the window.\r\n";
  WriteRaw(line.data(), line.size());
  while (TooSmall(rows, columns)) ::poll(nullptr, 0, 250);  // a resize cuts the wait short
  // Keys typed at the message were not meant for the program.
  if (Term.TtyFd >= 0) ::tcflush(Term.TtyFd, TCIFLUSH);
}

void GiveBackAtExit() { TerminalGiveBack(); }

std::terminate_handler PreviousTerminate = nullptr;
void GiveBackAndTerminate() {
  TerminalGiveBack();
  if (PreviousTerminate) PreviousTerminate();
  std::abort();
}

// ---- keys ----

// Reads one byte if one is there within waitMs (-1: until one comes).
// False on a timeout or an interruption; sets InputEnded at the end.
bool ReadKeyByte(int waitMs) {
  pollfd p[2] = {{InputFd, POLLIN, 0}, {WakeRead, POLLIN, 0}};
  int ready = ::poll(p, WakeRead >= 0 ? 2 : 1, waitMs);
  if (ready < 0) {
    if (errno != EINTR) Term.InputEnded = true;
    return false;
  }
  if (ready == 0) return false;
  if (WakeRead >= 0 && (p[1].revents & POLLIN)) {
    DrainWakePipe();
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) return false;
  }
  unsigned char byte = 0;
  // One byte at a time: what is not yet wanted stays for a child program.
  ssize_t n = ::read(InputFd, &byte, 1);
  if (n == 1) {
    FeedKeyByte(Term.Keys, byte);
    Term.LastKeyByteMs = NowMs();
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) Term.InputEnded = true;
  return false;
}

}  // namespace

namespace hostimpl {

void TerminalCellsChanged(int line, int fromColumn, int toColumn) {
  LastChangeLine = line;
  LastChangeFrom = fromColumn;
  LastChangeTo = toColumn;
  // The spinner turning in its cell keeps it a spinner cell; any other
  // write ends that.
  if (!(line == SpinnerLine && fromColumn == SpinnerColumn && toColumn == SpinnerColumn))
    SpinnerShown = 0;
  MarkDirty(line, fromColumn, toColumn);
}

void TerminalScrolled() {
  // Called before the copy scrolls. The top line is drawn whole first, so
  // the terminal's scrollback keeps it as it was shown. A line feed on line
  // 25 then scrolls the region 1-25 only, at once, so the cells still to be
  // drawn move up with the copy; the new line is drawn from the copy in its
  // colours.
  SpinnerShown = 0;
  DrawDirtyLine(1);
  MoveTo(ScreenLines, 1);
  Term.Out += '\n';
  Term.DrawnLine = ScreenLines;
  Term.DrawnColumn = 0;  // a terminal may or may not add CR to LF
  for (int line = 1; line < ScreenLines; ++line) {
    for (int c = 0; c < ScreenColumns; ++c) Dirty.Cell[line - 1][c] = Dirty.Cell[line][c];
    Dirty.Line[line - 1] = Dirty.Line[line];
  }
  MarkDirty(ScreenLines, 1, ScreenColumns);
}

void TerminalCleared() {
  SpinnerShown = 0;
  MarkAllDirty();
}

void TerminalCursorMoved() {
  // One cell written with the cursor left on it is the spinner's face: it
  // goes out with the flush the spinner asks for once it has said so, so an
  // end in between still knows the cell.
  if (LastChangeLine == Screen.CursorLine && LastChangeFrom == Screen.CursorColumn &&
      LastChangeTo == Screen.CursorColumn)
    return;
  FlushIfDue();
}

void TerminalCursorShown() { AppendCursorVisibility(); }

void TerminalBell() { Term.Out += '\a'; }

bool TerminalKeyPressed() {
  FlushIfDue();
  for (;;) {
    if (KeyDecoderHasKey(Term.Keys)) return true;
    if (Term.InputEnded) return false;
    if (ReadKeyByte(0)) continue;
    if (KeyDecoderWaiting(Term.Keys) && NowMs() - Term.LastKeyByteMs >= KeyTimeoutMs) {
      KeyInputPaused(Term.Keys);
      continue;
    }
    return false;
  }
}

std::uint8_t TerminalReadKey() {
  for (;;) {
    Flush();
    if (KeyDecoderHasKey(Term.Keys)) return TakeDecodedKey(Term.Keys);
    if (Term.InputEnded) {
      KeyInputPaused(Term.Keys);
      if (KeyDecoderHasKey(Term.Keys)) continue;
      EndWithMessage(1, "Input ended while a key was wanted");
    }
    bool waiting = KeyDecoderWaiting(Term.Keys);
    if (!ReadKeyByte(waiting ? KeyTimeoutMs : -1) && waiting && !Term.InputEnded &&
        NowMs() - Term.LastKeyByteMs >= KeyTimeoutMs)
      KeyInputPaused(Term.Keys);
  }
}

void TerminalDelay(int milliseconds) {
  Flush();
  if (milliseconds <= 0) return;
  timespec until{};
  ::clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += milliseconds / 1000;
  until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    ++until.tv_sec;
    until.tv_nsec -= 1000000000L;
  }
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
    Flush();  // repaint at once after a stop and continue
}

void TerminalTone(bool on, int) {
  // The terminal has no speaker of its own: a tone is one bell.
  if (on && !Term.ToneSounding) Term.Out += '\a';
  Term.ToneSounding = on;
}

void TerminalFlushSoon() {
  // Only the spinner asks for this, just after it drew its face under the
  // cursor, which it leaves there.
  SpinnerLine = Screen.CursorLine;
  SpinnerColumn = Screen.CursorColumn;
  SpinnerShown = 1;
  FlushIfDue();
}

bool TerminalShowsColours() { return !Term.Plain; }

void TerminalGiveBack() {
  if (!Owned) return;
  Flush();
  SignalsHeld held;
  RestoreTerminalNow();
}

void TerminalTakeBackKeepingScreen() { TakeOver(false); }

}  // namespace hostimpl

namespace {

// NO_COLOR, set and not empty, asks for no colours.
bool ColoursRefused() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

// The locale in force for characters, as the C library picks it from the
// environment: its character set is named after the dot.
bool LocaleIsUtf8() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr) return false;
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return false;
  std::string codeset;
  for (const char* c = dot + 1; *c != '\0' && *c != '@'; ++c)
    if (*c != '-' && *c != '_') codeset.push_back(static_cast<char>(*c | 0x20));
  return codeset == "utf8";
}

}  // namespace

void UseTerminalBackend() {
  Active = BackendKind::Terminal;
  Term = TerminalState{};
  Term.Plain = ColoursRefused();
  Term.AsciiOnly = !LocaleIsUtf8();
  OpenWakePipe();
  Dirty = DirtyCells{};
  Screen = ScreenState{};
  for (auto& row : Screen.Cells)
    for (auto& cell : row) cell = ScreenCell{' ', LightGrey, Black};
  ResetKeyDecoder(Term.Keys);
  if (::isatty(InputFd) && ::tcgetattr(InputFd, &Term.Original) == 0) {
    Term.TtyFd = InputFd;
    Term.HaveOriginal = true;
  }
  InstallHandlers();
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(GiveBackAtExit);
    PreviousTerminate = std::set_terminate(GiveBackAndTerminate);
  }
  // Raw first, so keys typed at the size message do not echo over it.
  EnterRawMode();
  Owned = 1;
  WaitForLargeEnoughTerminal();
  // The PC screen starts blank; the rest of a larger terminal is cleared too.
  Term.Out += "\x1b[0m\x1b[H\x1b[2J";
  TakeOver(true);
}
