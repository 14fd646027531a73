#pragma once
// Runs a real program in a fresh pseudo-terminal, follows a script of
// wait-for-text and keys, and emulates enough of a VT terminal (cursor moves,
// erases, scroll region, autowrap, UTF-8) to give back the final screen as
// code page 437 lines. Also tells whether the terminal settings after the run
// equal those before it.
#include <sys/types.h>

#include <string>
#include <vector>

struct PtyStep {
  std::string WaitFor;  // wait until this text shows after the previous step's match; "" = no wait
  std::string Keys;     // then write these bytes to the terminal
  int PauseMs = 0;      // optional pause after writing
  int ResizeRows = 0;   // optional: before the keys, resize the terminal to
  int ResizeColumns = 0;           //   ResizeRows x ResizeColumns (the program gets SIGWINCH)
  int Signal = 0;                  // optional: before the keys, send this signal to every process
  std::string SignalProgram = {};  //   of the run's session whose command name is this one
  std::vector<std::string> WaitForAnyOf = {};  // with WaitFor "": wait until one of these shows
};

struct PtyResult {
  int ExitCode = -1;      // exit status, or 128+signal when killed by a signal
  bool TimedOut = false;  // the run was killed at the timeout
  std::string Raw;        // every byte the program wrote to the terminal
  std::vector<std::string>
      Screen;  // final lines of the emulated terminal, CP437, trailing blanks trimmed
  std::vector<std::string>
      Scrollback;  // lines scrolled off the top of the terminal, oldest first, trimmed
  bool TerminalRestored = false;  // termios of the pty after the run equals termios before it
  bool CursorVisible = true;      // DECTCEM state at the end
  int CursorLine = 0, CursorColumn = 0;  // where the cursor stands at the end, from 1
  std::string ScreenText() const;
};

namespace ptyrunner {

// A small VT100/xterm screen: what the terminal backend and a shell-like
// program emit, nothing more. Every cell remembers the position in the
// byte stream of the byte that last changed it, so that a wait can ask for
// text drawn after a given point.
class VtScreen {
 public:
  VtScreen(int rows, int columns);

  void Feed(const std::string& bytes);

  std::vector<std::string> Lines() const;  // trailing blanks trimmed
  bool CursorVisible() const { return cursorVisible_; }
  // What a terminal keeps above its screen: the lines scrolled off its top
  // line, trailing blanks trimmed.
  std::vector<std::string> Scrollback() const;
  int CursorLine() const { return row_ + 1; }
  int CursorColumn() const { return column_ + 1; }
  int Bells() const { return bells_; }
  // Every cell, lines joined by '\n'.
  std::string Text() const;
  // Where text shows on the screen with at least one of its cells changed
  // by a byte past stream position after: the position of the latest byte
  // that drew it, or -1 when it shows nowhere so.
  long long FindAfter(const std::string& text, long long after) const;
  // Bytes fed so far.
  long long Fed() const { return fed_; }

  // As xterm does: lines added or taken at the bottom, margins reset.
  void Resize(int rows, int columns);

 private:
  enum class State { Ground, Escape, EscapeSkip, Csi, Osc, Utf8 };

  void FeedByte(unsigned char b);
  void Ground(unsigned char b);
  void Control(unsigned char b);
  void Print(unsigned char cp437);
  void Index();
  void ScrollUp();
  void ScrollDown();
  void EscapeByte(unsigned char b);
  int Param(std::size_t i, int fallback) const;
  void CsiByte(unsigned char b);
  void Blank(int row, int from, int to);  // columns from..to inclusive

  int rows_, columns_;
  std::vector<std::string> cells_;
  std::vector<std::vector<long long>> drawn_;  // stream position per cell
  std::vector<std::string> scrollback_;
  int row_ = 0, column_ = 0;
  int top_ = 1, bottom_;
  int savedRow_ = 0, savedColumn_ = 0;
  bool wrapPending_ = false;
  bool cursorVisible_ = true;
  int bells_ = 0;
  State state_ = State::Ground;
  std::string params_;
  char32_t codePoint_ = 0;
  int utf8Left_ = 0;
  long long fed_ = 0;
};

// Finds where a step's wait is met: the text in the raw output or on the
// screen, after stream position after. Gives the position of its last
// byte, or -1.
long long FindOutputAfter(const VtScreen& screen, const std::string& raw, const std::string& text,
                          long long after);

// The run itself: killAfterMs < 0 sends no signal; otherwise the signal goes
// to the program killAfterMs after the steps have been followed.
PtyResult Run(const std::string& program, const std::string& workDir,
              const std::vector<PtyStep>& steps, int timeoutSeconds, int rows, int columns,
              const std::vector<std::string>& extraEnv, int killAfterMs, int signalNumber);

}  // namespace ptyrunner

// Runs program (absolute path) with workDir as current directory in a fresh
// pseudo-terminal sized rows x columns, TERM=xterm, following the steps in
// order (a WaitFor not met within the timeout ends the run as TimedOut), then
// waits for the end. Each wait is met only by output after the one before
// it, so a question asked twice is waited for twice.
PtyResult RunInPty(const std::string& program, const std::string& workDir,
                   const std::vector<PtyStep>& steps, int timeoutSeconds = 30, int rows = 25,
                   int columns = 80, const std::vector<std::string>& extraEnv = {});

// As RunInPty, and sends the signal killAfterMs after the steps have been
// followed (after the start when there are none).
PtyResult RunInPtyKilledAfter(const std::string& program, const std::string& workDir,
                              const std::vector<PtyStep>& steps, int killAfterMs, int signalNumber,
                              int timeoutSeconds = 30,
                              const std::vector<std::string>& extraEnv = {});

// The environment entry that holds the full-screen program's pass search
// once its spinner shows, until a signal ends it (test builds).
inline const std::string HoldTheSearch = "ZEN_TEST_HOLD=search";
// The faces the spinner turns through.
inline const std::vector<std::string> SpinnerFaces = {"-", "\\", "|", "/"};

// As RunInPty, in a test build whose host layer stops the program with the
// signal just before its stopAt-th file write or rename ("write:N" or
// "rename:N"). False from HaveStopHooks() where the build has no such hook.
PtyResult RunInPtyStoppedAt(const std::string& program, const std::string& workDir,
                            const std::vector<PtyStep>& steps, const std::string& stopAt,
                            int signalNumber, int timeoutSeconds = 30);
bool HaveStopHooks();
// The environment entry that asks for the stop (for runs without a terminal).
std::string StopAtEnvironment(const std::string& stopAt, int signalNumber);
