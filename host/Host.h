#pragma once
// The host layer: what stands in for the PC console, BIOS, speaker, DOS file
// services, clock and program start. Backends are chosen at program start.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Console.h"

// ---- Choosing a backend -------------------------------------------------

// Terminal backend for the real programs: raw mode, 80 x 25 confinement, the
// too-small-terminal wait, signal handlers that give the terminal back.
// Standard input that is not a terminal is read as a key script.
void UseTerminalBackend();

// Memory backend for tests: the screen is only the cell copy; keys come from
// the script, waits advance a virtual clock, tones are recorded. Also resets
// the screen to blanks, light grey on black, cursor (1,1) and visible.
void UseMemoryBackend();

// ---- Memory backend: test access --------------------------------------

struct ScreenCell {
  std::uint8_t Char;        // code page 437 byte
  std::uint8_t Colour;      // text colour 0-15
  std::uint8_t Background;  // 0-7
};

// Appends key codes to the script. A script that runs dry while a key is
// wanted ends the program through EndProgram(1) with a message, as on the
// terminal backend when standard input ends.
void ScriptKeys(std::string_view codes);
void ScriptKey(std::uint8_t code);
void ScriptExtendedKey(std::uint8_t scanCode);  // 0, then the scan code
std::size_t ScriptedKeysLeft();
const ScreenCell& CellAt(int column, int line);  // both from 1
std::string LineText(int line);                  // 80 characters, trailing blanks kept
std::string LineTextTrimmed(int line);           // trailing blanks removed
std::string ScreenText();                        // 25 trimmed lines joined by '\n'
long long VirtualMilliseconds();                 // sum of all waits so far
struct ToneRecord {
  int Hertz;
  long long StartMs;
  long long StopMs;
};
const std::vector<ToneRecord>& RecordedTones();
int BellCount();  // BEL characters written
// Everything written through WriteText since the memory backend was chosen
// (or since the last call with clear = true), for tests of the output stream.
std::string WrittenBytes(bool clear = false);

// ---- Clock --------------------------------------------------------------

struct ClockReading {
  int Year, Month, Day, Hour, Minute, Second, Hundredths;
};
ClockReading ReadClock();                         // local date and time
void SetFixedClock(const ClockReading& reading);  // tests: the clock stands still at this value
void UseSystemClock();

// ---- Program ends and run-time errors ------------------------------------

// DOS error numbers used in run-time error reports.
enum DosError : int {
  ErrFileNotFound = 2,
  ErrPathNotFound = 3,
  ErrTooManyOpenFiles = 4,
  ErrAccessDenied = 5,
  ErrNotEnoughMemory = 8,
  ErrNoMoreFiles = 18,
  ErrDiskRead = 100,
  ErrDiskWrite = 101,
  ErrFileNotOpen = 103,
  ErrInvalidNumeric = 106,
};

// Every end of a program goes through here: the terminal is given back, the
// output flushed, then the process ends with the code. Under the memory
// backend it throws ProgramEnded instead, so a test can observe it.
[[noreturn]] void EndProgram(int exitCode);
// The same, with one line for the user on standard error once the terminal
// is given back (recorded as LastEndMessage in memory).
[[noreturn]] void EndProgramWithNote(int exitCode, const std::string& line);
// "Runtime error 106: invalid numeric format in ZENPLAN.CFG": the terminal is
// given back first, the line goes to standard error (and, in memory, to
// LastRunTimeError()), the exit code is the error number.
[[noreturn]] void RunTimeError(int code, std::string_view fileName, std::string_view what = {});
// Maps an errno value to its DOS number (read side or write side).
int DosErrorFromErrno(int errnoValue, bool writing);

struct ProgramEnded {
  int ExitCode;
};
// Runs body on the memory backend and returns the exit code of the program
// end it raised, or -1 when it returned.
template <typename Body>
int ExitCodeOf(Body&& body) {
  try {
    body();
  } catch (const ProgramEnded& end) {
    return end.ExitCode;
  }
  return -1;
}
const std::string& LastRunTimeError();  // memory backend: the last run-time error line
// The last one-line message a program ended with (a run-time error line or
// "Input ended while a key was wanted").
const std::string& LastEndMessage();

// ---- Program start ---------------------------------------------------

// Starts "ZENRENEW.EXE" (or, with no such file, "ZENRENEW" letter case aside)
// from the directory of the running program's own executable, never from
// the current directory, with no arguments, and waits for it; the child
// works in the current directory. The terminal is handed over before and
// taken back after. Returns 0 when the start succeeded, else the DOS code:
// 2 not found, 5 not executable, 8 no memory.
int ExecuteProgram(std::string_view dosFileName);
// Memory backend: what ExecuteProgram does instead of starting a process.
// The hook gets the name and returns the DOS code (default: 2, not found).
void SetProgramStartHook(std::function<int(std::string_view)> hook);
// The real start of ExecuteProgram whatever the backend (tests of the
// process start itself); hands the terminal over only when it has it.
int StartProgramProcess(std::string_view dosFileName);
// The same start with the program file looked for in hostDirectory.
int StartProgramProcessIn(const std::string& hostDirectory, std::string_view dosFileName);
