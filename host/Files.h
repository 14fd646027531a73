#pragma once
// DOS file services over the host file system. Paths are given as the
// programs form them (drive + directory + name); "\" and "/" both separate,
// a leading "X:" is dropped, and a component that does not exist as written
// is matched to the one directory entry equal to it letter case aside.
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FixedText.h"

// The host path a DOS path stands for. With forCreate the last component may
// be new (an existing entry equal to it letter case aside is still taken).
std::string HostPath(std::string_view dosPath, bool forCreate = false);

// Directory search with "*" and "?" in the last component, matched ignoring
// case against every entry (files, directories, dot-files; "." and ".."
// excepted). Names come back as on disk, in byte order. Returns 0 with at
// least one name, else the DOS code (18 no match, 3 path not found).
int SearchDirectory(std::string_view dosPattern, std::vector<std::string>& names);
// Removes the temporaries of files still being written; safe in a signal
// handler. Called at every end of a real program run.
void RemoveUnfinishedTemporaries();
// Two names the same letter case aside (ASCII letters only), as DOS compares them.
bool SameNameCaseAside(std::string_view a, std::string_view b);

// Byte-for-byte copy, written under a temporary name beside the target (a
// link's target when the target is a link), flushed, then renamed over it. Returns 0 or the DOS
// code of the failure; on failure the target is as it was.
int CopyFileBytes(std::string_view fromDosPath, std::string_view toDosPath);

// Which file a path names, links followed: two paths that name one file
// (another spelling, another letter case, a link) have the same identity.
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool Known = false;  // the path named an existing file
};
FileIdentity IdentityOf(std::string_view dosPath);
bool SameFile(const FileIdentity& a, const FileIdentity& b);  // both known and equal

// The whole content of a file, at most InputSizeLimit bytes. Returns 0 or
// the DOS code of the failure (ErrNotEnoughMemory: larger than the limit).
int ReadFileBytes(std::string_view dosPath, std::string& bytes);
// As ReadFileBytes for a file that is to be rewritten: only a regular file
// (a link's target counts) is read; a FIFO, a device or a socket under the
// name is ErrAccessDenied at once, never waited on.
int ReadRegularFileBytes(std::string_view dosPath, std::string& bytes);

// Every input is read up to this size (files, FIFOs, standard input and
// fetched bodies alike) and refused past it, so that no input, however
// large or endless, can use up the memory of a run.
inline constexpr std::size_t InputSizeLimit = 64u * 1024u * 1024u;
// "64 MB": the limit as messages name it.
std::string InputSizeLimitText();

// The whole content of a file at a host path (a FIFO or a device as well),
// at most InputSizeLimit bytes. Returns 0, or the DOS code of the failure
// with reason in words (ErrNotEnoughMemory: larger than the limit).
int ReadHostFile(const std::string& hostPath, std::string& bytes, std::string& reason);

// As ReadHostFile for a file kept for the user alone (a cache entry): read
// only when it is a regular file owned by the user, never through a link,
// never waiting on a FIFO. False, unread, otherwise.
bool ReadOwnRegularFile(const std::string& hostPath, std::string& bytes);

// Why a directory may not hold the user's private files: "" when it is
// the user's own and no one else may write it (links followed).
std::string PrivateDirectoryProblem(const std::string& hostDirectory);

// Writes a file that must not exist yet (O_EXCL, no link followed):
// 0, or the DOS code with errnoValue set (EEXIST: something stands there).
// A failed write leaves nothing behind.
int WriteNewHostFile(const std::string& hostPath, std::string_view bytes, int& errnoValue);
// Removes a file written earlier in the run (a set-up taken back).
void RemoveHostFile(const std::string& hostPath);

// How a file is replaced by ReplaceHostFile.
enum class ReplaceStyle : std::uint8_t {
  // An output the user named: a device, FIFO or socket is opened and written
  // directly; a link is written at its target; a regular file (or a new
  // name) is written under a temporary beside it and renamed over it when
  // complete, keeping its permission bits.
  UserOutput,
  // A file of the program's own (a cache entry): always a temporary and a
  // rename over the name itself, whatever stands there; made for the user alone.
  Private,
};
// Writes bytes to hostPath as style says. Temporaries are made with
// mkstemp (NAME.zen-XXXXXX), registered so that an end signal removes them,
// and leftovers of that pattern which belong to the user are removed first.
// Returns 0, or the DOS code of the failure with reason in words; on
// failure a replaced file is as it was and no temporary is left.
int ReplaceHostFile(const std::string& hostPath, std::string_view bytes, ReplaceStyle style,
                    std::string& reason);

// ReplaceHostFile in steps, for an output written while it is made: Begin
// opens what ReplaceHostFile would write to (the device itself, or a
// registered temporary beside the file), Append writes, Finish syncs,
// renames and closes. Each returns 0 or the DOS code (the first failure
// stays); destroyed before Finish, it takes its temporary back.
class HostReplacement {
 public:
  HostReplacement() = default;
  ~HostReplacement();
  HostReplacement(const HostReplacement&) = delete;
  HostReplacement& operator=(const HostReplacement&) = delete;
  int Begin(const std::string& hostPath, ReplaceStyle style, std::string& reason);
  int Append(std::string_view bytes, std::string& reason);
  int Finish(std::string& reason);

 private:
  void Abandon();
  std::string target_, temporary_;
  int descriptor_ = -1;
  int code_ = 0;
  std::uint64_t written_ = 0, sent_ = 0;  // bytes appended; of them, sent to the disk
};

// A scratch file for the run's own use, written and read back: unnamed, so
// it is gone when closed or when the program ends in any way. Null, with
// the reason, when none can be made.
std::unique_ptr<std::iostream> OpenScratchFile(std::string& reason);

// Whether the user may replace the file: write access to it and to the
// directory that holds it, links followed, and no directory under the name.
// A missing file counts by its directory alone.
bool MayReplaceFile(std::string_view dosPath);

// An exclusive lock on a directory, held until released or the process
// ends; taking one releases any earlier one of this process.
enum class DirectoryLock : std::uint8_t { Held, Busy, NoDirectory };
DirectoryLock LockDirectory(std::string_view dosDirectory);
void ReleaseDirectoryLock();

// Removes the temporaries that a run ended by force left in a directory:
// regular files named NAME.EXT.zen-XXXXXX whose EXT is one of extensions
// (letter case aside). Returns how many went.
int RemoveLeftoverTemporaries(std::string_view dosDirectory,
                              std::initializer_list<std::string_view> extensions);

enum class FileMode : std::uint8_t { Closed, Reading, Writing };

// A text file. Reading: a line ends at CR LF, CR or LF; Ctrl-Z ends the file;
// a file larger than InputSizeLimit is run-time error 8 when the limit is met.
// Writing: every line ends with CR LF. Failures of reads and writes go to the
// run-time error report (RunTimeError), naming DisplayName.
struct TextFile {
  int Descriptor = -1;
  FileMode Mode = FileMode::Closed;
  std::string DisplayName;    // the DOS name, for error lines
  std::string HostName;       // where it lives
  std::string TemporaryName;  // Writing with replace-on-close: where it is written
  bool SawCtrlZ = false;
  // Read buffer.
  unsigned char Buffer[4096];
  std::size_t BufferStart = 0, BufferEnd = 0;
  bool AtFileEnd = false;     // no more bytes from the descriptor
  std::size_t BytesRead = 0;  // from the descriptor, held to InputSizeLimit
  // Reading from bytes in memory instead of a descriptor (held by the caller).
  const std::string* Memory = nullptr;
  std::size_t MemoryOffset = 0;
  // Write buffer.
  std::string Pending;
};

// Opens for reading; returns false (and stays closed) when it cannot.
bool TryOpenText(TextFile& file, std::string_view dosPath);
// Opens bytes held by the caller for reading with the same line rules; they
// must outlive the file. displayName names it in error lines.
void OpenTextFromMemory(TextFile& file, const std::string& bytes, std::string_view displayName);
// Opens for reading; a failure is a run-time error (2, 3, 5, ...).
void OpenText(TextFile& file, std::string_view dosPath);
// Creates (empties) for writing; a failure is a run-time error.
void CreateText(TextFile& file, std::string_view dosPath);
// Closes a file being written with CreateTextReplacing without putting it in
// place: the temporary goes and the old file stays as it was.
void AbandonText(TextFile& file);
// Creates for writing under a temporary name beside dosPath; CloseText
// renames it over dosPath once everything is written and flushed, so the
// old file stays whole until the new one is complete. A link is rewritten
// at its target, so the link (and any other) stays; the new file keeps the
// old one's permission bits.
void CreateTextReplacing(TextFile& file, std::string_view dosPath);

// As CreateTextReplacing, for a file that the user may have pointed at a
// device or a pipe (such as /dev/null): that one is written directly.
void CreateTextKeepingOld(TextFile& file, std::string_view dosPath);

// True at the end of the data or at a Ctrl-Z.
bool TextEof(TextFile& file);
// Reads the next line into at most capacity bytes; the rest of a longer line
// is skipped. At the end of the file it yields an empty line.
std::size_t ReadLineRaw(TextFile& file, char* into, std::size_t capacity);
template <std::size_t N>
void ReadLine(TextFile& file, FixedText<N>& into) {
  char buffer[N];
  std::size_t n = ReadLineRaw(file, buffer, N);
  into.Assign(std::string_view(buffer, n));
}
void SkipLine(TextFile& file);
// Reads the first character of the line (0 at the end of a line or file)
// without moving past the line end.
char ReadCharacter(TextFile& file);
// Reads a signed whole number as Pascal's read of an integer does: blanks and
// line ends before it are skipped; anything that is not a number (or one out
// of the 16-bit range) is run-time error 106. The rest of the line stays.
std::int16_t ReadInteger(TextFile& file);

void WriteFileText(TextFile& file, std::string_view text);
void WriteFileLine(TextFile& file, std::string_view text = {});  // text + CR LF
// Closes; for a replacing file, flushes, syncs and renames. Errors are
// run-time errors. Closing a closed file does nothing.
void CloseText(TextFile& file);
