/*
 * Runs a program on a pseudo-terminal, plays a script of waits, keys, resizes and signals to it,
 * and reports its exit code, raw output and final screen. Pump is the one way in for output: it
 * appends a chunk to the raw text and feeds the same chunk to a VtScreen, a small terminal
 * emulator, so a byte has the same offset in both. The screen stamps the cells it changes with
 * that offset, and FindOutputAfter compares offsets to tell new text from text that met an earlier
 * wait. Run owns the child and both terminal ends.
 */
#include "tests/PtyRunner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Cp437.h"

// Line breaks stand between rows only, so the last row has none after it, unlike in
// VtScreen::Text.
std::string PtyResult::ScreenText() const {
  std::string all;
  for (std::size_t i = 0; i < Screen.size(); ++i) {
    if (i) all.push_back('\n');
    all += Screen[i];
  }
  return all;
}

namespace ptyrunner {

namespace {

std::size_t At(int index) { return static_cast<std::size_t>(index); }

// Works on its own copy: the screen's rows must keep their full width, since Print and FindAfter
// index into them by column.
std::vector<std::string> Trimmed(std::vector<std::string> lines) {
  for (auto& line : lines)
    while (!line.empty() && line.back() == ' ') line.pop_back();
  return lines;
}

}  // namespace

// The stamp -1 means never drawn, so the blanks of a fresh screen match no search, not even one
// with after = -1. The scroll region top_ to bottom_ counts rows from 1, both included, while row_
// and column_ count from 0.
VtScreen::VtScreen(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(At(rows), std::string(At(columns), ' ')),
      drawn_(At(rows), std::vector<long long>(At(columns), -1)),
      bottom_(rows) {}

// fed_ goes up only after the byte is handled, so while FeedByte runs it is that byte's offset
// from 0 in all the output so far.
void VtScreen::Feed(const std::string& bytes) {
  for (char ch : bytes) {
    FeedByte(static_cast<unsigned char>(ch));
    ++fed_;
  }
}

std::vector<std::string> VtScreen::Lines() const { return Trimmed(cells_); }
std::vector<std::string> VtScreen::Scrollback() const { return Trimmed(scrollback_); }

std::string VtScreen::Text() const {
  std::string all;
  for (const auto& line : cells_) all += line + "\n";
  return all;
}

// Finds text on the screen that was at least partly drawn after the given offset. A match counts
// from its most recently drawn cell, the moment it stood complete; of several matches the earliest
// such moment wins. Returns -1 when there is none.
long long VtScreen::FindAfter(const std::string& text, long long after) const {
  if (text.empty()) return -1;
  const std::string all = Text();
  // Text gives each row its full width and a line break, so an offset splits by division: with 80
  // columns the width is 81, and p = 165 is row 2, column 3. Column 80 would be the line break,
  // which has no stamp.
  const std::size_t width = At(columns_) + 1;
  long long best = -1;
  for (std::size_t from = all.find(text); from != std::string::npos;
       from = all.find(text, from + 1)) {
    long long latest = -1;
    for (std::size_t p = from; p < from + text.size(); ++p) {
      std::size_t row = p / width, column = p % width;
      if (column < At(columns_)) latest = std::max(latest, drawn_[row][column]);
    }
    if (latest > after && (best < 0 || latest < best)) best = latest;
  }
  return best;
}

// Keeps what still fits at the top left and stamps added cells as drawn now. The scroll region
// becomes the whole screen again and the cursor is pulled inside, as Print writes to its cell
// without a check.
void VtScreen::Resize(int rows, int columns) {
  cells_.resize(At(rows), std::string(At(columns), ' '));
  drawn_.resize(At(rows), std::vector<long long>(At(columns), fed_));
  for (auto& line : cells_) line.resize(At(columns), ' ');
  for (auto& line : drawn_) line.resize(At(columns), fed_);
  rows_ = rows;
  columns_ = columns;
  top_ = 1;
  bottom_ = rows;
  row_ = std::min(row_, rows - 1);
  column_ = std::min(column_, columns - 1);
  wrapPending_ = false;
}

// state_ lasts from one byte to the next, and so between calls of Feed: an escape sequence or a
// UTF-8 character split over two reads is still taken whole.
void VtScreen::FeedByte(unsigned char b) {
  switch (state_) {
    case State::Ground:
      Ground(b);
      break;
    case State::Escape:
      EscapeByte(b);
      break;
    case State::EscapeSkip:
      state_ = State::Ground;
      break;  // charset choice and the like
    case State::Csi:
      CsiByte(b);
      break;
    case State::Osc:
      // The string of an OSC sequence is dropped up to its end, BEL or ESC backslash. For the
      // latter, EscapeByte ignores the backslash and is back at plain text.
      if (b == 0x07)
        state_ = State::Ground;
      else if (b == 0x1B)
        state_ = State::Escape;  // ST is ESC backslash
      break;
    case State::Utf8:
      // A sequence broken off shows as one '?', and the byte that broke it is handled afresh, so
      // an ESC or a letter there is not lost.
      if ((b & 0xC0) != 0x80) {
        state_ = State::Ground;
        Print('?');
        Ground(b);
        break;
      }
      // Each continuation byte adds six bits: E2 94 80 starts as 2, becomes 0x94, then 0x2500. The
      // cell stores one CP437 byte, or '?' when the character has none.
      codePoint_ = (codePoint_ << 6) | (b & 0x3Fu);
      if (--utf8Left_ == 0) {
        state_ = State::Ground;
        std::uint8_t cp437 = '?';
        if (!UnicodeToCp437(codePoint_, cp437)) cp437 = '?';
        Print(cp437);
      }
      break;
  }
}

void VtScreen::Ground(unsigned char b) {
  if (b == 0x1B) {
    state_ = State::Escape;
    return;
  }
  if (b < 0x20 || b == 0x7F) {
    Control(b);
    return;
  }
  if (b < 0x80) {
    Print(b);
    return;
  }
  // The lead byte's high bits give the number of bytes to follow, its low bits the first part of
  // the code point. A stray continuation byte fits none of the cases and prints '?'.
  if ((b & 0xE0) == 0xC0) {
    codePoint_ = b & 0x1Fu;
    utf8Left_ = 1;
  } else if ((b & 0xF0) == 0xE0) {
    codePoint_ = b & 0x0Fu;
    utf8Left_ = 2;
  } else if ((b & 0xF8) == 0xF0) {
    codePoint_ = b & 0x07u;
    utf8Left_ = 3;
  } else {
    Print('?');
    return;
  }
  state_ = State::Utf8;
}

void VtScreen::Control(unsigned char b) {
  switch (b) {
    case '\r':
      column_ = 0;
      wrapPending_ = false;
      break;
    case '\n':
    case 0x0B:
    case 0x0C:
      // The column stays as it is: only a carriage return goes back to the left edge.
      Index();
      break;
    case 0x08:
      if (column_ > 0) --column_;
      wrapPending_ = false;
      break;
    case '\t':
      // Tab stops lie at every eighth column: from column 9 the cursor goes to (9 / 8 + 1) * 8 =
      // 16, but never past the last column.
      column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
      break;
    case 0x07:
      ++bells_;
      break;
    default:
      break;
  }
}

void VtScreen::Print(unsigned char cp437) {
  // A character in the last column leaves the cursor there and only marks the wrap; the next
  // character printed carries it out. Without this delay, filling the bottom right cell would
  // scroll the screen at once.
  if (wrapPending_) {
    column_ = 0;
    Index();
    wrapPending_ = false;
  }
  cells_[At(row_)][At(column_)] = static_cast<char>(cp437);
  drawn_[At(row_)][At(column_)] = fed_;
  if (column_ == columns_ - 1)
    wrapPending_ = true;
  else
    ++column_;
}

// Both ends are included. Blanked cells count as drawn now, so a searched text that contains
// blanks can be completed by an erase.
void VtScreen::Blank(int row, int from, int to) {
  for (int c = from; c <= to; ++c) {
    cells_[At(row)][At(c)] = ' ';
    drawn_[At(row)][At(c)] = fed_;
  }
}

// Line feed: down one line, scrolling the region when at its bottom.
void VtScreen::Index() {
  wrapPending_ = false;
  // Only the region's last row scrolls. A cursor below the region moves down to the screen's last
  // row and stays there.
  if (row_ == bottom_ - 1)
    ScrollUp();
  else if (row_ < rows_ - 1)
    ++row_;
}

// A scrolled line is new output where it now stands.
void VtScreen::ScrollUp() {
  // Only a line that leaves by the top of the screen goes to the scrollback; one pushed out of a
  // region that starts lower is gone.
  if (top_ == 1) scrollback_.push_back(cells_.front());
  cells_.erase(cells_.begin() + (top_ - 1));
  // The erase has moved the rows below up by one, so inserting at bottom_ - 1 makes the blank line
  // the region's last and puts the rows under the region back in place.
  cells_.insert(cells_.begin() + (bottom_ - 1), std::string(At(columns_), ' '));
  drawn_.erase(drawn_.begin() + (top_ - 1));
  drawn_.insert(drawn_.begin() + (bottom_ - 1), std::vector<long long>(At(columns_), fed_));
  for (int r = top_ - 1; r < bottom_; ++r)
    std::fill(drawn_[At(r)].begin(), drawn_[At(r)].end(), fed_);
}
void VtScreen::ScrollDown() {
  cells_.erase(cells_.begin() + (bottom_ - 1));
  cells_.insert(cells_.begin() + (top_ - 1), std::string(At(columns_), ' '));
  drawn_.erase(drawn_.begin() + (bottom_ - 1));
  drawn_.insert(drawn_.begin() + (top_ - 1), std::vector<long long>(At(columns_), fed_));
  for (int r = top_ - 1; r < bottom_; ++r)
    std::fill(drawn_[At(r)].begin(), drawn_[At(r)].end(), fed_);
}

void VtScreen::EscapeByte(unsigned char b) {
  // Most sequences end with this byte, so plain text is the default; the cases that expect more
  // bytes set another state.
  state_ = State::Ground;
  switch (b) {
    case '[':
      state_ = State::Csi;
      params_.clear();
      break;
    case ']':
      state_ = State::Osc;
      break;
    case '7':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case '8':
      row_ = savedRow_;
      column_ = savedColumn_;
      wrapPending_ = false;
      break;
    case 'D':
      Index();
      break;
    case 'E':
      column_ = 0;
      Index();
      break;
    case 'M':
      // The reverse of a line feed: at the region's top the region scrolls down, elsewhere the
      // cursor goes up a row.
      if (row_ == top_ - 1)
        ScrollDown();
      else if (row_ > 0)
        --row_;
      break;
    case 'c': {
      // A full reset replaces the whole object, but the byte count must live on: offsets would no
      // longer agree with the raw output if it began again at 0. Bells and scrollback are kept
      // too, and the cleared cells are stamped as drawn now.
      std::vector<std::string> kept = std::move(scrollback_);
      long long fed = fed_;
      int bells = bells_;
      *this = VtScreen(rows_, columns_);
      for (auto& line : drawn_) std::fill(line.begin(), line.end(), fed);
      fed_ = fed;
      bells_ = bells;
      scrollback_ = std::move(kept);
      break;
    }
    case '(':
    case ')':
    case '#':
      state_ = State::EscapeSkip;
      break;
    default:
      break;
  }
}

// Parameter i, counted from 0, of the semicolon-separated list. One that is absent, empty or not
// all digits gives the fallback: for ";5", Param(0, 1) is 1 and Param(1, 1) is 5.
int VtScreen::Param(std::size_t i, int fallback) const {
  std::vector<std::string> parts;
  std::string current;
  for (char c : params_) {
    if (c == ';') {
      parts.push_back(current);
      current.clear();
    } else
      current.push_back(c);
  }
  parts.push_back(current);
  if (i >= parts.size() || parts[i].empty() ||
      parts[i].find_first_not_of("0123456789") != std::string::npos)
    return fallback;
  return std::atoi(parts[i].c_str());
}

void VtScreen::CsiByte(unsigned char b) {
  // Digits, separators and marks such as '?' are gathered until a byte outside this range ends the
  // sequence and names its action.
  if (b >= 0x20 && b <= 0x3F) {
    params_.push_back(static_cast<char>(b));
    return;
  }
  state_ = State::Ground;
  bool priv = !params_.empty() && params_[0] == '?';
  if (priv) params_.erase(0, 1);
  auto clampRow = [&](int r) { return std::clamp(r, 0, rows_ - 1); };
  auto clampColumn = [&](int c) { return std::clamp(c, 0, columns_ - 1); };
  // A pending wrap outlives a colour or mode change, so coloured text still wraps at the right
  // edge; other sequences cancel it.
  wrapPending_ = wrapPending_ && (b == 'm' || b == 'h' || b == 'l');
  switch (b) {
    case 'H':
    case 'f':
      // The sequence counts from 1 and the screen from 0: "5;10" leads to row 4, column 9, and no
      // parameters to the top left corner.
      row_ = clampRow(Param(0, 1) - 1);
      column_ = clampColumn(Param(1, 1) - 1);
      break;
    case 'A':
      row_ = clampRow(row_ - std::max(1, Param(0, 1)));
      break;
    case 'B':
      row_ = clampRow(row_ + std::max(1, Param(0, 1)));
      break;
    case 'C':
      column_ = clampColumn(column_ + std::max(1, Param(0, 1)));
      break;
    case 'D':
      column_ = clampColumn(column_ - std::max(1, Param(0, 1)));
      break;
    case 'G':
      column_ = clampColumn(Param(0, 1) - 1);
      break;
    case 'd':
      row_ = clampRow(Param(0, 1) - 1);
      break;
    case 'K': {
      int mode = Param(0, 0);
      // Mode 0 blanks from the cursor to the row's end, 1 from its start to the cursor, others the
      // whole row. The cursor's own cell is included each time.
      Blank(row_, mode == 0 ? column_ : 0, mode == 1 ? column_ : columns_ - 1);
      break;
    }
    case 'J': {
      int mode = Param(0, 0);
      if (mode == 0) {
        Blank(row_, column_, columns_ - 1);
        for (int r = row_ + 1; r < rows_; ++r) Blank(r, 0, columns_ - 1);
      } else if (mode == 1) {
        Blank(row_, 0, column_);
        for (int r = 0; r < row_; ++r) Blank(r, 0, columns_ - 1);
      } else {
        for (int r = 0; r < rows_; ++r) Blank(r, 0, columns_ - 1);
      }
      break;
    }
    case 'r': {
      int top = Param(0, 1), bottom = Param(1, rows_);
      if (top < 1) top = 1;
      if (bottom > rows_ || bottom < 1) bottom = rows_;
      // A region needs at least two rows; any other request leaves the old one in force, though
      // the cursor goes to the top left either way.
      if (top < bottom) {
        top_ = top;
        bottom_ = bottom;
      }
      row_ = 0;
      column_ = 0;
      break;
    }
    case 'h':
    case 'l':
      if (priv && Param(0, 0) == 25) cursorVisible_ = (b == 'h');
      break;
    case 'S':
      for (int n = std::max(1, Param(0, 1)); n > 0; --n) ScrollUp();
      break;
    case 'T':
      for (int n = std::max(1, Param(0, 1)); n > 0; --n) ScrollDown();
      break;
    default:
      break;  // SGR and the rest leave the text as it is
  }
}

// The screen is searched with its trailing blanks, so a wait for a question
// that ends in a blank ("Replace? ") is met.
long long FindOutputAfter(const VtScreen& screen, const std::string& raw, const std::string& text,
                          long long after) {
  // The two searches complement each other: the screen shows text painted in pieces with cursor
  // moves between, the raw bytes still hold text that was overwritten before anyone looked. Both
  // give the offset of a last byte, so the smaller is the one that came first.
  long long best = screen.FindAfter(text, after);
  std::size_t at = raw.find(text, static_cast<std::size_t>(after + 1));
  if (at != std::string::npos) {
    long long end = static_cast<long long>(at + text.size()) - 1;
    if (best < 0 || end < best) best = end;
  }
  return best;
}

namespace {

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool SameTermios(const termios& a, const termios& b) {
  // Compares the flags and control characters; line speeds are left out.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Sends the signal to every process of the session whose command name
// (as /proc/PID/stat gives it) is the one named.
void SignalProgramInSession(pid_t session, const std::string& name, int signalNumber) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return;
  while (dirent* entry = ::readdir(proc)) {
    // Entries that are not process numbers give 0 here and are passed over.
    pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::string path = std::string("/proc/") + entry->d_name + "/stat";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[512];
    ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) continue;
    std::string stat(buffer, static_cast<std::size_t>(n));
    // The name stands in parentheses and may itself contain blanks or a ')', so it ends at the
    // last ')' and the fields are counted from there.
    std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string comm = stat.substr(open + 1, close - open - 1);
    // After the name: state, parent, group, session.
    char state = 0;
    int parent = 0, group = 0, sessionOf = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %d %d", &state, &parent, &group,
                    &sessionOf) != 4)
      continue;
    if (comm == name && sessionOf == session && state != 'Z') ::kill(pid, signalNumber);
  }
  ::closedir(proc);
}

// The terminal's keys: every byte, again after an interruption.
void WriteKeys(int fd, const std::string& bytes) {
  // A write may take only part of the bytes, so the loop goes on from where it stopped. An error
  // other than an interruption drops the rest silently.
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// Reads what the program wrote within waitMs; false when nothing came.
bool Pump(int master, int waitMs, std::string& raw, VtScreen& screen) {
  pollfd p{master, POLLIN, 0};
  int ready = ::poll(&p, 1, waitMs);
  if (ready <= 0 || !(p.revents & (POLLIN | POLLHUP))) return false;
  char buffer[4096];
  ssize_t n = ::read(master, buffer, sizeof buffer);
  if (n <= 0) return false;
  std::string chunk(buffer, static_cast<std::size_t>(n));
  raw += chunk;
  screen.Feed(chunk);
  return true;
}

}  // namespace

// Plays the steps in order, then lets the program end, or ends it at the timeout, and collects the
// results. When no terminal or child can be made, the result comes back as it was initialised.
PtyResult Run(const std::string& program, const std::string& workDir,
              const std::vector<PtyStep>& steps, int timeoutSeconds, int rows, int columns,
              const std::vector<std::string>& extraEnv, int killAfterMs, int signalNumber) {
  PtyResult result;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return result;
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  // The settings are taken before the fork, so the program cannot have changed them yet.
  termios before{};
  ::tcgetattr(slave, &before);

  pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    // Starts a new session with the slave as its controlling terminal and as standard input,
    // output and error. The child's process id is thus also the session id that
    // SignalProgramInSession looks for.
    if (::login_tty(slave) != 0) ::_exit(126);
    if (::chdir(workDir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("COLUMNS");
    ::unsetenv("LINES");
    // A UTF-8 terminal with colours, whatever the runner's environment;
    // a test asks for other settings through extraEnv.
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    ::unsetenv("NO_COLOR");
    ::unsetenv("ZEN_TEST_STOP_AT");
    ::unsetenv("ZEN_TEST_HOLD");
    // The screens' fixed pauses are skipped: every script waits on what the
    // screen shows (a test of a pause itself asks for ZEN_PAUSE_SCALE=1).
    ::setenv("ZEN_PAUSE_SCALE", "0", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    // Comes after the defaults above, so a test's entries win. putenv keeps the pointer it is
    // given, hence the copy, which lasts until execv replaces the process.
    for (const auto& entry : extraEnv) ::putenv(::strdup(entry.c_str()));
    // Signals the test runner ignores must not stay ignored in the program.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2})
      ::signal(s, SIG_DFL);
    // The signal mask survives execv as well, so signals blocked in the runner would stay blocked
    // in the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (child < 0) {
    ::close(master);
    ::close(slave);
    return result;
  }

  VtScreen screen(rows, columns);
  // One deadline for the whole run, not one for each step.
  long long deadline = NowMs() + static_cast<long long>(timeoutSeconds) * 1000;
  int status = 0;
  bool ended = false;
  // The first successful waitpid reaps the child and fills status; ended then guards against
  // waiting again or signalling a process id that is no longer the child's.
  auto checkEnded = [&] {
    if (!ended && ::waitpid(child, &status, WNOHANG) == child) ended = true;
    return ended;
  };

  // Where the last wait was met: the next one looks only past it.
  long long matched = -1;
  for (const auto& step : steps) {
    if (result.TimedOut || ended) break;
    std::vector<std::string> waits = step.WaitForAnyOf;
    if (!step.WaitFor.empty()) waits = {step.WaitFor};
    // The earliest of the texts waited for, after the last match.
    auto findFirst = [&] {
      long long first = -1;
      for (const std::string& text : waits) {
        long long at = FindOutputAfter(screen, result.Raw, text, matched);
        if (at >= 0 && (first < 0 || at < first)) first = at;
      }
      return first;
    };
    if (!waits.empty()) {
      long long at = -1;
      while ((at = findFirst()) < 0) {
        if (NowMs() > deadline) {
          result.TimedOut = true;
          break;
        }
        // The parent holds the slave open, so the end of the program does not show as a hangup on
        // the master. It is asked for only when no output came; what the program wrote last is
        // then read and searched once more.
        if (!Pump(master, 20, result.Raw, screen) && checkEnded()) {
          while (Pump(master, 20, result.Raw, screen)) {
          }
          at = findFirst();
          break;
        }
      }
      // A wait that can no longer be met ends the script: the keys of this step and the later
      // steps are not sent.
      if (result.TimedOut || at < 0) break;
      matched = at;
    }
    if (step.ResizeRows > 0 && step.ResizeColumns > 0) {
      winsize newSize{};
      newSize.ws_row = static_cast<unsigned short>(step.ResizeRows);
      newSize.ws_col = static_cast<unsigned short>(step.ResizeColumns);
      ::ioctl(master, TIOCSWINSZ, &newSize);
      // Done before the next read, so the program's redraw for the new size is fed to a screen of
      // that size.
      screen.Resize(step.ResizeRows, step.ResizeColumns);
    }
    if (step.Signal != 0) SignalProgramInSession(child, step.SignalProgram, step.Signal);
    WriteKeys(master, step.Keys);
    // Output is read during the pause too, so the program does not block on a full terminal
    // buffer.
    long long until = NowMs() + step.PauseMs;
    while (NowMs() < until)
      Pump(master, static_cast<int>(std::max(1LL, until - NowMs())), result.Raw, screen);
  }

  // The delay counts from the end of the last step; a negative one means no signal.
  if (killAfterMs >= 0 && !result.TimedOut && !checkEnded()) {
    long long at = NowMs() + killAfterMs;
    while (NowMs() < at)
      Pump(master, static_cast<int>(std::max(1LL, at - NowMs())), result.Raw, screen);
    if (!checkEnded()) ::kill(child, signalNumber);
  }

  // Let the program run to its end, reading all it writes.
  while (!result.TimedOut && !checkEnded()) {
    if (NowMs() > deadline) {
      result.TimedOut = true;
      break;
    }
    // Reading goes on while waiting, as a program blocked on writing would never end.
    Pump(master, 20, result.Raw, screen);
  }
  if (result.TimedOut && !ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ended = true;
  }
  // Output may still lie in the terminal after the child is gone; it is read until 30 ms pass with
  // nothing.
  while (Pump(master, 30, result.Raw, screen)) {
  }

  if (WIFEXITED(status))
    result.ExitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.ExitCode = 128 + WTERMSIG(status);
  termios after{};
  // The slave was kept open to this point so that the settings the program left behind can be read
  // from it.
  result.TerminalRestored = ::tcgetattr(slave, &after) == 0 && SameTermios(before, after);
  result.Screen = screen.Lines();
  result.Scrollback = screen.Scrollback();
  result.CursorVisible = screen.CursorVisible();
  result.CursorLine = screen.CursorLine();
  result.CursorColumn = screen.CursorColumn();
  ::close(master);
  ::close(slave);
  return result;
}

}  // namespace ptyrunner

PtyResult RunInPty(const std::string& program, const std::string& workDir,
                   const std::vector<PtyStep>& steps, int timeoutSeconds, int rows, int columns,
                   const std::vector<std::string>& extraEnv) {
  return ptyrunner::Run(program, workDir, steps, timeoutSeconds, rows, columns, extraEnv, -1, 0);
}

// The signal goes to the program itself killAfterMs after the last step, on a screen of 25 rows
// and 80 columns, unless it has ended by then.
PtyResult RunInPtyKilledAfter(const std::string& program, const std::string& workDir,
                              const std::vector<PtyStep>& steps, int killAfterMs, int signalNumber,
                              int timeoutSeconds, const std::vector<std::string>& extraEnv) {
  return ptyrunner::Run(program, workDir, steps, timeoutSeconds, 25, 80, extraEnv, killAfterMs,
                        signalNumber);
}

// Tells how this code was compiled; the program under test is not asked.
bool HaveStopHooks() {
#ifdef ZEN_TEST_HOOKS
  return true;
#else
  return false;
#endif
}

// For example, "save" and 15 give "ZEN_TEST_STOP_AT=save:15". Run clears an inherited value of
// this variable in the child before it adds the test's own.
std::string StopAtEnvironment(const std::string& stopAt, int signalNumber) {
  return "ZEN_TEST_STOP_AT=" + stopAt + ":" + std::to_string(signalNumber);
}

PtyResult RunInPtyStoppedAt(const std::string& program, const std::string& workDir,
                            const std::vector<PtyStep>& steps, const std::string& stopAt,
                            int signalNumber, int timeoutSeconds) {
  return ptyrunner::Run(program, workDir, steps, timeoutSeconds, 25, 80,
                        {StopAtEnvironment(stopAt, signalNumber)}, -1, 0);
}
