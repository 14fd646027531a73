// DOS file services over the host file system: DOS paths with case-free
// lookup, the directory search, text files with DOS line rules, and the
// backup copy.
#include "host/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <istream>
#include <memory>

#include "host/Descriptor.h"
#include "host/Host.h"

namespace {

constexpr unsigned char CtrlZ = 0x1A;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Drops a leading "X:" drive: the host has one file system.
std::string_view WithoutDrive(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':' &&
      ((dosPath[0] >= 'A' && dosPath[0] <= 'Z') || (dosPath[0] >= 'a' && dosPath[0] <= 'z')))
    dosPath.remove_prefix(2);
  return dosPath;
}

bool Exists(const std::string& hostPath) {
  struct stat info;
  return ::lstat(hostPath.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& hostPath) {
  struct stat info;
  return ::stat(hostPath.empty() ? "." : hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Names of a directory's entries, "." and ".." left out, in byte order.
bool ListDirectory(const std::string& hostDirectory, std::vector<std::string>& names, int& error) {
  DIR* dir = ::opendir(hostDirectory.empty() ? "." : hostDirectory.c_str());
  if (!dir) {
    error = errno;
    return false;
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return true;
}

std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string joined = directory;
  if (joined.back() != '/') joined.push_back('/');
  joined.append(name);
  return joined;
}

// The directory part of a host path ("" for the current directory).
std::string ParentOf(const std::string& hostPath) {
  std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// Where a file is rewritten: a link's target, so the link stays a link and
// other links to the same file see the new content. A dangling link is
// replaced like a file.
std::string ReplaceTarget(const std::string& hostPath) {
  struct stat info;
  if (::lstat(hostPath.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return hostPath;
  char* resolved = ::realpath(hostPath.c_str(), nullptr);
  if (!resolved) return hostPath;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

bool MayWrite(const std::string& hostPath) {
  return ::faccessat(AT_FDCWD, hostPath.empty() ? "." : hostPath.c_str(), W_OK, AT_EACCESS) == 0;
}

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int LockDescriptor = -1;

// The component as written when it exists, else the first entry of the
// directory equal to it letter case aside, else the component as written.
std::string ResolveComponent(const std::string& directory, std::string_view component) {
  std::string asWritten = Join(directory, component);
  if (component == "." || component == ".." || Exists(asWritten)) return asWritten;
  std::vector<std::string> entries;
  int error = 0;
  if (!ListDirectory(directory, entries, error)) return asWritten;
  for (const auto& entry : entries)
    if (SameNameCaseAside(entry, component)) return Join(directory, entry);
  return asWritten;
}

// Open failures: a missing file in a directory that exists is "file not
// found", a missing directory on the way is "path not found".
int OpenErrorCode(int errnoValue, const std::string& hostPath, bool writing) {
  if (errnoValue == ENOENT)
    return IsDirectory(ParentOf(hostPath)) ? ErrFileNotFound : ErrPathNotFound;
  return DosErrorFromErrno(errnoValue, writing);
}

// ---- DOS wildcard matching ----

bool MatchFrom(std::string_view pattern, std::string_view name) {
  // Iterative glob with one backtrack point: linear enough for file names.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// As on DOS, "NAME.*" also matches NAME without any extension, so "*.*"
// lists every entry.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (MatchFrom(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return MatchFrom(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

// ---- low-level reads and writes ----

void WriteAll(int descriptor, const char* bytes, std::size_t size, int& error) {
  if (int failed = WriteFileBytes(descriptor, bytes, size)) error = failed;
}

// The temporaries being written, so that a program that ends before they
// are complete (an error, an end signal) removes them instead of leaving
// half-written files beside the user's. Plain arrays: the signal handler
// reads them.
constexpr int TemporarySlots = 8;
constexpr std::size_t TemporaryNameRoom = 1024;
char UnfinishedTemporaries[TemporarySlots][TemporaryNameRoom];

void RememberTemporary(const std::string& name) {
  if (name.empty() || name.size() >= TemporaryNameRoom) return;
  for (auto& slot : UnfinishedTemporaries) {
    if (slot[0] != '\0') continue;
    std::memcpy(slot + 1, name.data() + 1, name.size() - 1);
    slot[name.size()] = '\0';
    slot[0] = name[0];  // last, so a handler never sees half a name
    return;
  }
}

void ForgetTemporary(const std::string& name) {
  for (auto& slot : UnfinishedTemporaries)
    if (slot[0] != '\0' && name == slot) slot[0] = '\0';
}

// A temporary file beside the target, made with the target's permission
// bits when the target exists (else the usual ones for a new file).
int MakeTemporaryBeside(const std::string& hostTarget, std::string& temporaryName,
                        mode_t fallbackMode) {
  int descriptor = -1;
  for (int attempt = 0; descriptor < 0 && attempt < 3; ++attempt) {
    temporaryName = hostTarget + ".zen-XXXXXX";
    descriptor = ::mkostemp(temporaryName.data(), O_CLOEXEC);
    if (descriptor < 0) {
      temporaryName.clear();
      return -1;
    }
    // Locked until it is renamed into place, so that another run's clearing
    // of leftovers tells a live temporary from a dead one's (a file system
    // without locks just goes without). One cleared in the moment before
    // the lock is made again.
    bool taken = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat held, named;
    if (taken || ::fstat(descriptor, &held) != 0 || ::lstat(temporaryName.c_str(), &named) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
      ::close(descriptor);
      descriptor = -1;
    }
  }
  if (descriptor < 0) {
    temporaryName.clear();
    errno = EEXIST;
    return -1;
  }
  RememberTemporary(temporaryName);
  struct stat info;
  mode_t mode = fallbackMode;
  if (::stat(hostTarget.c_str(), &info) == 0) mode = info.st_mode & 07777;
  ::fchmod(descriptor, mode);
  return descriptor;
}

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int FsyncDirectoryOf(const std::string& hostPath) {
  std::string directory = ParentOf(hostPath);
  int descriptor =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return 0;  // best effort: the data itself is already synced
  ::fsync(descriptor);
  ::close(descriptor);
  return 0;
}

// ---- text file internals ----

void FailRead(TextFile& file) { RunTimeError(ErrDiskRead, file.DisplayName); }

void RequireMode(TextFile& file, FileMode wanted) {
  if (file.Mode == wanted) return;
  if (file.Mode == FileMode::Closed) RunTimeError(ErrFileNotOpen, file.DisplayName);
  RunTimeError(wanted == FileMode::Reading ? 104 : 105, file.DisplayName);
}

// The next byte without taking it; -1 at the end of the data or at Ctrl-Z.
int PeekByte(TextFile& file) {
  if (file.SawCtrlZ) return -1;
  if (file.BufferStart == file.BufferEnd) {
    if (file.AtFileEnd) return -1;
    ssize_t n;
    if (file.Memory) {
      std::size_t left = file.Memory->size() - file.MemoryOffset;
      n = static_cast<ssize_t>(std::min(left, sizeof file.Buffer));
      std::memcpy(file.Buffer, file.Memory->data() + file.MemoryOffset,
                  static_cast<std::size_t>(n));
      file.MemoryOffset += static_cast<std::size_t>(n);
    } else {
      do n = ::read(file.Descriptor, file.Buffer, sizeof file.Buffer);
      while (n < 0 && errno == EINTR);
    }
    if (n < 0) FailRead(file);
    if (!file.Memory) {
      file.BytesRead += static_cast<std::size_t>(n);
      if (file.BytesRead > InputSizeLimit)
        RunTimeError(ErrNotEnoughMemory, file.DisplayName, "larger than " + InputSizeLimitText());
    }
    file.BufferStart = 0;
    file.BufferEnd = static_cast<std::size_t>(n);
    if (n == 0) {
      file.AtFileEnd = true;
      return -1;
    }
  }
  unsigned char byte = file.Buffer[file.BufferStart];
  if (byte == CtrlZ) {
    file.SawCtrlZ = true;
    return -1;
  }
  return byte;
}

void TakeByte(TextFile& file) { ++file.BufferStart; }

bool AtLineEnd(int byte) { return byte == '\r' || byte == '\n' || byte < 0; }

// Takes one line end (CR LF, CR or LF) if one stands next.
void TakeLineEnd(TextFile& file) {
  int byte = PeekByte(file);
  if (byte == '\r') {
    TakeByte(file);
    if (PeekByte(file) == '\n') TakeByte(file);
  } else if (byte == '\n') {
    TakeByte(file);
  }
}

void FlushPending(TextFile& file) {
  if (file.Pending.empty()) return;
  int error = 0;
  WriteAll(file.Descriptor, file.Pending.data(), file.Pending.size(), error);
  file.Pending.clear();
  if (error) {
    // The half-written temporary must not stay behind.
    if (!file.TemporaryName.empty()) {
      ::unlink(file.TemporaryName.c_str());
      ForgetTemporary(file.TemporaryName);
    }
    ::close(file.Descriptor);
    file.Descriptor = -1;
    file.Mode = FileMode::Closed;
    file.TemporaryName.clear();
    RunTimeError(ErrDiskWrite, file.DisplayName);
  }
}

void ResetForOpen(TextFile& file, std::string_view dosPath) {
  CloseText(file);  // opening an open file starts it afresh, as Reset and Rewrite do
  file.Descriptor = -1;
  file.Mode = FileMode::Closed;
  file.DisplayName.assign(dosPath);
  file.HostName.clear();
  file.TemporaryName.clear();
  file.SawCtrlZ = false;
  file.BufferStart = file.BufferEnd = 0;
  file.AtFileEnd = false;
  file.BytesRead = 0;
  file.Memory = nullptr;
  file.MemoryOffset = 0;
  file.Pending.clear();
}

// Opens a host file for reading, a directory refused as DOS refuses it:
// 0 with the descriptor, or the DOS code of the failure.
int OpenHostForReading(const std::string& host, int& descriptor) {
  descriptor = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return OpenErrorCode(errno, host, false);
  struct stat info;
  if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(descriptor);
    descriptor = -1;
    return ErrAccessDenied;
  }
  return 0;
}

// Opens for reading; 0 or the DOS code of the failure.
int OpenForReading(TextFile& file, std::string_view dosPath) {
  ResetForOpen(file, dosPath);
  std::string host = HostPath(dosPath);
  int descriptor = -1;
  if (int code = OpenHostForReading(host, descriptor)) return code;
  file.Descriptor = descriptor;
  file.Mode = FileMode::Reading;
  file.HostName = host;
  return 0;
}

// Reads a descriptor to its end, at most InputSizeLimit bytes: 0, or the
// DOS code with reason in words. What was read of a refused input is let go.
int ReadDescriptorToEnd(int descriptor, std::string& bytes, std::string& reason) {
  char block[65536];
  for (;;) {
    ssize_t n = ::read(descriptor, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = std::strerror(errno);
      return ErrDiskRead;
    }
    if (n == 0) return 0;
    if (static_cast<std::size_t>(n) > InputSizeLimit - bytes.size()) {
      std::string().swap(bytes);
      reason = "larger than " + InputSizeLimitText();
      return ErrNotEnoughMemory;
    }
    bytes.append(block, static_cast<std::size_t>(n));
  }
}

bool OwnedByUser(const struct stat& info) { return info.st_uid == ::geteuid(); }

// Removes the user's own leftovers of hostTarget's temporaries
// (NAME.zen-XXXXXX, regular files): a run ended by force cannot remove its
// own, so the next one to the same name does.
void RemoveOwnLeftoversOf(const std::string& hostTarget) {
  std::string directory = ParentOf(hostTarget);
  std::size_t slash = hostTarget.rfind('/');
  std::string name = slash == std::string::npos ? hostTarget : hostTarget.substr(slash + 1);
  std::vector<std::string> entries;
  int error = 0;
  if (!ListDirectory(directory, entries, error)) return;
  const std::string prefix = name + ".zen-";
  for (const std::string& entry : entries) {
    if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) continue;
    if (!std::all_of(entry.begin() + static_cast<long>(prefix.size()), entry.end(),
                     [](char c) { return IsAlphanumeric(c); }))
      continue;
    std::string full = Join(directory, entry);
    bool registered = false;
    for (auto& slot : UnfinishedTemporaries) registered = registered || (slot[0] && full == slot);
    if (registered) continue;
    // Only the user's own regular file, and only one no run still writes
    // (a live writer holds its lock; a killed one's went with it).
    int descriptor = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) continue;
    struct stat info;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && OwnedByUser(info) &&
        ::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
      ::unlink(full.c_str());
    ::close(descriptor);
  }
}

// Writes every byte and syncs: 0 or the DOS code.
int WriteAndSync(int descriptor, std::string_view bytes, bool sync, std::string& reason) {
  int code = 0;
  if (int failed = WriteFileBytes(descriptor, bytes.data(), bytes.size())) {
    reason = std::strerror(failed);
    code = ErrDiskWrite;
  }
  // A device or a pipe has nothing to sync; a file must be on the disk
  // before it is renamed into place.
  if (code == 0 && sync && ::fsync(descriptor) != 0) {
    reason = std::strerror(errno);
    code = ErrDiskWrite;
  }
  return code;
}

// Closes a descriptor written to: a failure is a disk write error.
int CloseWritten(int descriptor, int code, std::string& reason) {
  if (::close(descriptor) != 0 && code == 0) {
    reason = std::strerror(errno);
    code = ErrDiskWrite;
  }
  return code;
}
}  // namespace

void RemoveUnfinishedTemporaries() {
  for (auto& slot : UnfinishedTemporaries) {
    if (slot[0] == '\0') continue;
    ::unlink(slot);
    slot[0] = '\0';
  }
}

bool SameNameCaseAside(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::string HostPath(std::string_view dosPath, bool forCreate) {
  (void)forCreate;  // the lookup is the same: a new last component stays as written
  std::string_view rest = WithoutDrive(dosPath);
  std::string path;
  if (!rest.empty() && IsSeparator(rest.front())) path.push_back('/');
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view component = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (component.empty()) continue;
    path = ResolveComponent(path, component);
  }
  if (path.empty() && !WithoutDrive(dosPath).empty()) path.push_back('.');
  return path;
}

int SearchDirectory(std::string_view dosPattern, std::vector<std::string>& names) {
  names.clear();
  std::string_view rest = WithoutDrive(dosPattern);
  std::size_t split = rest.find_last_of("\\/");
  std::string_view pattern = split == std::string_view::npos ? rest : rest.substr(split + 1);
  std::string directory;
  if (split != std::string_view::npos) {
    std::string_view dosDirectory = rest.substr(0, split + 1);
    directory = HostPath(dosDirectory);
  }
  std::vector<std::string> entries;
  int error = 0;
  if (!ListDirectory(directory, entries, error))
    return (error == ENOENT || error == ENOTDIR) ? ErrPathNotFound
                                                 : DosErrorFromErrno(error, false);
  for (auto& entry : entries)
    if (MatchesPattern(pattern, entry)) names.push_back(std::move(entry));
  return names.empty() ? ErrNoMoreFiles : 0;
}

int CopyFileBytes(std::string_view fromDosPath, std::string_view toDosPath) {
  std::string source = HostPath(fromDosPath);
  int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) return OpenErrorCode(errno, source, false);
  struct stat info;
  if (::fstat(input, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(input);
    return ErrAccessDenied;
  }
  std::string target = ReplaceTarget(HostPath(toDosPath, true));
  if (IsDirectory(target)) {
    ::close(input);
    return ErrAccessDenied;
  }
  std::string temporary;
  int output = MakeTemporaryBeside(target, temporary, info.st_mode & 07777);
  if (output < 0) {
    int code = OpenErrorCode(errno, target, true);
    ::close(input);
    return code;
  }
  int code = 0;
  char block[65536];
  for (;;) {
    ssize_t n = ::read(input, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      code = ErrDiskRead;
      break;
    }
    if (n == 0) break;
    int error = 0;
    WriteAll(output, block, static_cast<std::size_t>(n), error);
    if (error) {
      code = ErrDiskWrite;
      break;
    }
  }
  ::close(input);
  if (code == 0 && ::fsync(output) != 0) code = ErrDiskWrite;
  // Renamed while still open and locked (see MakeTemporaryBeside).
  if (code == 0 && RenameFile(temporary.c_str(), target.c_str()) != 0)
    code = DosErrorFromErrno(errno, true);
  if (code != 0) ::unlink(temporary.c_str());
  if (::close(output) != 0 && code == 0) code = ErrDiskWrite;
  ForgetTemporary(temporary);
  if (code != 0) return code;
  FsyncDirectoryOf(target);
  return 0;
}

std::string InputSizeLimitText() {
  return std::to_string(InputSizeLimit / (1024u * 1024u)) + " MB";
}

int ReadHostFile(const std::string& hostPath, std::string& bytes, std::string& reason) {
  bytes.clear();
  int descriptor = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    reason = std::strerror(errno);
    return DosErrorFromErrno(errno, false);
  }
  struct stat info;
  if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(descriptor);
    reason = std::strerror(EISDIR);
    return ErrAccessDenied;
  }
  int code = ReadDescriptorToEnd(descriptor, bytes, reason);
  ::close(descriptor);
  return code;
}

bool ReadOwnRegularFile(const std::string& hostPath, std::string& bytes) {
  bytes.clear();
  // No link followed and no wait on a FIFO: what stands there is looked at
  // before a byte is read.
  int descriptor = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat info;
  std::string reason;
  bool ok = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && OwnedByUser(info) &&
            static_cast<std::uint64_t>(info.st_size) <= InputSizeLimit &&
            ReadDescriptorToEnd(descriptor, bytes, reason) == 0;
  ::close(descriptor);
  if (!ok) bytes.clear();
  return ok;
}

std::string PrivateDirectoryProblem(const std::string& hostDirectory) {
  struct stat info;
  if (::stat(hostDirectory.c_str(), &info) != 0) return std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return "not a directory";
  if (!OwnedByUser(info)) return "not the user's own";
  if (info.st_mode & (S_IWGRP | S_IWOTH)) return "others may write it";
  return {};
}

HostReplacement::~HostReplacement() { Abandon(); }

void HostReplacement::Abandon() {
  if (descriptor_ < 0) return;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  ::close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) ForgetTemporary(temporary_);
  temporary_.clear();
}

int HostReplacement::Begin(const std::string& hostPath, ReplaceStyle style, std::string& reason) {
  Abandon();
  code_ = 0;
  target_ = hostPath;
  mode_t mode = style == ReplaceStyle::Private ? 0600 : NewFileMode();
  if (style == ReplaceStyle::UserOutput) {
    target_ = ReplaceTarget(hostPath);
    struct stat info;
    if (::stat(target_.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        return code_ = ErrAccessDenied;
      }
      if (!S_ISREG(info.st_mode)) {
        // A device, FIFO or socket cannot be replaced; it is what the user
        // wants written.
        descriptor_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (descriptor_ < 0) {
          reason = std::strerror(errno);
          return code_ = DosErrorFromErrno(errno, true);
        }
        return 0;
      }
      mode = info.st_mode & 07777;
    }
  }
  RemoveOwnLeftoversOf(target_);
  descriptor_ = MakeTemporaryBeside(target_, temporary_, mode);
  if (descriptor_ < 0) {
    reason = std::strerror(errno);
    temporary_.clear();
    return code_ = OpenErrorCode(errno, target_, true);
  }
  if (style == ReplaceStyle::Private) ::fchmod(descriptor_, 0600);
  return 0;
}

int HostReplacement::Append(std::string_view bytes, std::string& reason) {
  if (code_ != 0) return code_;
  if (descriptor_ < 0) {
    reason = std::strerror(EBADF);
    return code_ = ErrDiskWrite;
  }
  code_ = WriteAndSync(descriptor_, bytes, false, reason);
  written_ += bytes.size();
  // A temporary is synced before it is renamed: its pages are sent to the
  // disk as they fill, so that sync at the end waits for the last few only.
  constexpr std::uint64_t WritebackBytes = 8u << 20;
  if (code_ == 0 && !temporary_.empty() && written_ - sent_ >= WritebackBytes) {
    ::sync_file_range(descriptor_, static_cast<off_t>(sent_), static_cast<off_t>(written_ - sent_),
                      SYNC_FILE_RANGE_WRITE);
    sent_ = written_;
  }
  return code_;
}

int HostReplacement::Finish(std::string& reason) {
  if (descriptor_ < 0) {
    if (code_ == 0) {
      reason = std::strerror(EBADF);
      code_ = ErrDiskWrite;
    }
    return code_;
  }
  int code = code_;
  if (temporary_.empty()) {
    // Written directly: nothing to sync or rename.
    code = CloseWritten(descriptor_, code, reason);
    descriptor_ = -1;
    return code_ = code;
  }
  if (code == 0) code = WriteAndSync(descriptor_, {}, true, reason);
  // Renamed while still open and locked: no clearing of leftovers can take it first.
  if (code == 0 && RenameFile(temporary_.c_str(), target_.c_str()) != 0) {
    reason = std::strerror(errno);
    code = DosErrorFromErrno(errno, true);
  }
  if (code != 0) ::unlink(temporary_.c_str());
  code = CloseWritten(descriptor_, code, reason);
  descriptor_ = -1;
  ForgetTemporary(temporary_);
  temporary_.clear();
  if (code == 0) FsyncDirectoryOf(target_);
  return code_ = code;
}

int ReplaceHostFile(const std::string& hostPath, std::string_view bytes, ReplaceStyle style,
                    std::string& reason) {
  HostReplacement replacement;
  if (int code = replacement.Begin(hostPath, style, reason)) return code;
  if (int code = replacement.Append(bytes, reason)) return code;
  return replacement.Finish(reason);
}

namespace {

// A scratch file's stream: its buffer over the unnamed file, closed with it.
class ScratchStream : public std::iostream {
 public:
  explicit ScratchStream(std::FILE* file)
      : std::iostream(nullptr), file_(file), buffer_(file, std::ios::in | std::ios::out, 1 << 16) {
    rdbuf(&buffer_);
  }
  ~ScratchStream() override {
    buffer_.close();
    std::fclose(file_);
  }
  ScratchStream(const ScratchStream&) = delete;
  ScratchStream& operator=(const ScratchStream&) = delete;

 private:
  std::FILE* file_;
  __gnu_cxx::stdio_filebuf<char> buffer_;
};

}  // namespace

std::unique_ptr<std::iostream> OpenScratchFile(std::string& reason) {
  // tmpfile: unnamed in the system's temporary directory, gone when closed
  // or when the program ends in any way.
  std::FILE* file = std::tmpfile();
  if (!file) {
    reason = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<ScratchStream>(file);
}

int WriteNewHostFile(const std::string& hostPath, std::string_view bytes, int& errnoValue) {
  int descriptor = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    errnoValue = errno;
    return DosErrorFromErrno(errno, true);
  }
  int code = 0;
  if (int failed = WriteFileBytes(descriptor, bytes.data(), bytes.size())) {
    errnoValue = failed;
    code = DosErrorFromErrno(failed, true);
  }
  if (::close(descriptor) != 0 && code == 0) {
    errnoValue = errno;
    code = DosErrorFromErrno(errno, true);
  }
  if (code != 0) ::unlink(hostPath.c_str());
  return code;
}

void RemoveHostFile(const std::string& hostPath) { ::unlink(hostPath.c_str()); }

FileIdentity IdentityOf(std::string_view dosPath) {
  FileIdentity identity;
  struct stat info;
  if (::stat(HostPath(dosPath).c_str(), &info) != 0) return identity;
  identity.Device = static_cast<std::uint64_t>(info.st_dev);
  identity.Inode = static_cast<std::uint64_t>(info.st_ino);
  identity.Known = true;
  return identity;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.Known && b.Known && a.Device == b.Device && a.Inode == b.Inode;
}

int ReadFileBytes(std::string_view dosPath, std::string& bytes) {
  bytes.clear();
  std::string host = HostPath(dosPath);
  int descriptor = -1;
  if (int code = OpenHostForReading(host, descriptor)) return code;
  std::string reason;
  int code = ReadDescriptorToEnd(descriptor, bytes, reason);
  ::close(descriptor);
  return code;
}

int ReadRegularFileBytes(std::string_view dosPath, std::string& bytes) {
  bytes.clear();
  std::string host = HostPath(dosPath);
  // Opened without waiting: a FIFO would otherwise hold the run until a
  // writer came.
  int descriptor = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return OpenErrorCode(errno, host, false);
  struct stat info;
  int flags = ::fcntl(descriptor, F_GETFL);
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(descriptor);
    return ErrAccessDenied;
  }
  std::string reason;
  int code = ReadDescriptorToEnd(descriptor, bytes, reason);
  ::close(descriptor);
  return code;
}

bool MayReplaceFile(std::string_view dosPath) {
  std::string target = ReplaceTarget(HostPath(dosPath, true));
  // A directory under the name is never replaced by a file.
  if (Exists(target) && (!MayWrite(target) || IsDirectory(target))) return false;
  return MayWrite(ParentOf(target));
}

DirectoryLock LockDirectory(std::string_view dosDirectory) {
  ReleaseDirectoryLock();
  std::string host = WithoutDrive(dosDirectory).empty() ? std::string(".") : HostPath(dosDirectory);
  int descriptor = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return DirectoryLock::NoDirectory;
  int result;
  do result = ::flock(descriptor, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    ::close(descriptor);
    return errno == EWOULDBLOCK ? DirectoryLock::Busy : DirectoryLock::NoDirectory;
  }
  LockDescriptor = descriptor;
  return DirectoryLock::Held;
}

void ReleaseDirectoryLock() {
  if (LockDescriptor < 0) return;
  ::close(LockDescriptor);  // closing the only descriptor drops the lock
  LockDescriptor = -1;
}

int RemoveLeftoverTemporaries(std::string_view dosDirectory,
                              std::initializer_list<std::string_view> extensions) {
  std::string host = WithoutDrive(dosDirectory).empty() ? std::string() : HostPath(dosDirectory);
  std::vector<std::string> names;
  int error = 0;
  if (!ListDirectory(host, names, error)) return 0;
  constexpr std::string_view Mark = ".zen-";
  constexpr std::size_t RandomPart = 6;  // as mkostemp makes it
  int removed = 0;
  for (const std::string& name : names) {
    if (name.size() <= Mark.size() + RandomPart) continue;
    std::size_t mark = name.size() - RandomPart - Mark.size();
    if (std::string_view(name).substr(mark, Mark.size()) != Mark) continue;
    if (!std::all_of(name.begin() + static_cast<long>(mark + Mark.size()), name.end(),
                     IsAlphanumeric))
      continue;
    std::string_view target = std::string_view(name).substr(0, mark);
    bool wanted = false;
    for (std::string_view extension : extensions)
      wanted =
          wanted || (target.size() > extension.size() &&
                     SameNameCaseAside(target.substr(target.size() - extension.size()), extension));
    if (!wanted) continue;
    std::string full = Join(host, name);
    struct stat info;
    if (::lstat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(full.c_str()) == 0) ++removed;
  }
  return removed;
}

void OpenTextFromMemory(TextFile& file, const std::string& bytes, std::string_view displayName) {
  ResetForOpen(file, displayName);
  file.Memory = &bytes;
  file.Mode = FileMode::Reading;
}

bool TryOpenText(TextFile& file, std::string_view dosPath) {
  return OpenForReading(file, dosPath) == 0;
}

void OpenText(TextFile& file, std::string_view dosPath) {
  int code = OpenForReading(file, dosPath);
  if (code != 0) RunTimeError(code, dosPath);
}

void CreateText(TextFile& file, std::string_view dosPath) {
  ResetForOpen(file, dosPath);
  std::string host = HostPath(dosPath, true);
  int descriptor = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) RunTimeError(OpenErrorCode(errno, host, true), dosPath);
  file.Descriptor = descriptor;
  file.Mode = FileMode::Writing;
  file.HostName = host;
}

void CreateTextReplacing(TextFile& file, std::string_view dosPath) {
  ResetForOpen(file, dosPath);
  std::string host = ReplaceTarget(HostPath(dosPath, true));
  if (IsDirectory(host)) RunTimeError(ErrAccessDenied, dosPath);
  RemoveOwnLeftoversOf(host);
  std::string temporary;
  int descriptor = MakeTemporaryBeside(host, temporary, NewFileMode());
  if (descriptor < 0) RunTimeError(OpenErrorCode(errno, host, true), dosPath);
  file.Descriptor = descriptor;
  file.Mode = FileMode::Writing;
  file.HostName = host;
  file.TemporaryName = temporary;
}

bool TextEof(TextFile& file) {
  RequireMode(file, FileMode::Reading);
  return PeekByte(file) < 0;
}

std::size_t ReadLineRaw(TextFile& file, char* into, std::size_t capacity) {
  RequireMode(file, FileMode::Reading);
  std::size_t kept = 0;
  for (;;) {
    int byte = PeekByte(file);
    if (AtLineEnd(byte)) break;
    if (kept < capacity) into[kept++] = static_cast<char>(byte);
    TakeByte(file);
  }
  TakeLineEnd(file);
  return kept;
}

void SkipLine(TextFile& file) { ReadLineRaw(file, nullptr, 0); }

char ReadCharacter(TextFile& file) {
  RequireMode(file, FileMode::Reading);
  int byte = PeekByte(file);
  if (AtLineEnd(byte)) return '\0';
  TakeByte(file);
  return static_cast<char>(byte);
}

std::int16_t ReadInteger(TextFile& file) {
  RequireMode(file, FileMode::Reading);
  auto isBlank = [](int b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; };
  int byte = PeekByte(file);
  while (isBlank(byte)) {
    TakeByte(file);
    byte = PeekByte(file);
  }
  bool negative = false;
  if (byte == '+' || byte == '-') {
    negative = byte == '-';
    TakeByte(file);
    byte = PeekByte(file);
  }
  // A missing number (end of file or a bare sign) is an error, not a zero:
  // a configuration value that is not there must not pass as one.
  if (byte < '0' || byte > '9') RunTimeError(ErrInvalidNumeric, file.DisplayName);
  long value = 0;
  while (byte >= '0' && byte <= '9') {
    if (value <= 100000) value = value * 10 + (byte - '0');
    TakeByte(file);
    byte = PeekByte(file);
  }
  if (negative) value = -value;
  if (!(byte < 0 || isBlank(byte)) || value < INT16_MIN || value > INT16_MAX)
    RunTimeError(ErrInvalidNumeric, file.DisplayName);
  return static_cast<std::int16_t>(value);
}

void WriteFileText(TextFile& file, std::string_view text) {
  RequireMode(file, FileMode::Writing);
  file.Pending.append(text);
  // Written at once, so a write error (a full disk) stops the run at the
  // line that failed rather than at the close.
  FlushPending(file);
}

void WriteFileLine(TextFile& file, std::string_view text) {
  RequireMode(file, FileMode::Writing);
  file.Pending.append(text);
  file.Pending.append("\r\n");
  FlushPending(file);
}

void CloseText(TextFile& file) {
  if (file.Mode == FileMode::Closed) return;
  if (file.Mode == FileMode::Reading) {
    if (file.Descriptor >= 0) ::close(file.Descriptor);
    file.Memory = nullptr;
    file.Descriptor = -1;
    file.Mode = FileMode::Closed;
    return;
  }
  FlushPending(file);
  bool replacing = !file.TemporaryName.empty();
  bool failed = replacing && ::fsync(file.Descriptor) != 0;
  if (replacing) {
    // Renamed while still open and locked (see MakeTemporaryBeside).
    if (!failed && RenameFile(file.TemporaryName.c_str(), file.HostName.c_str()) != 0)
      failed = true;
    if (failed) ::unlink(file.TemporaryName.c_str());
  }
  if (::close(file.Descriptor) != 0) failed = true;
  file.Descriptor = -1;
  file.Mode = FileMode::Closed;
  if (replacing) {
    if (!failed) FsyncDirectoryOf(file.HostName);
    ForgetTemporary(file.TemporaryName);
    file.TemporaryName.clear();
  }
  if (failed) RunTimeError(ErrDiskWrite, file.DisplayName);
}

void AbandonText(TextFile& file) {
  if (file.Mode != FileMode::Writing || file.TemporaryName.empty()) {
    CloseText(file);
    return;
  }
  ::close(file.Descriptor);
  ::unlink(file.TemporaryName.c_str());
  ForgetTemporary(file.TemporaryName);
  file.TemporaryName.clear();
  file.Pending.clear();
  file.Descriptor = -1;
  file.Mode = FileMode::Closed;
}

void CreateTextKeepingOld(TextFile& file, std::string_view dosPath) {
  // A device or a pipe under the name cannot be replaced: it is written as it is.
  struct stat info;
  std::string host = HostPath(dosPath, true);
  if (::stat(host.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    CreateText(file, dosPath);
    return;
  }
  CreateTextReplacing(file, dosPath);
}
