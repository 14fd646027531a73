// A new working directory from the sample data: every file is written new
// (never over an existing one), and a failure takes back what was written.
#include "cli/Init.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/Files.h"
#include "host/Host.h"
#include "host/SelfPath.h"

namespace fs = std::filesystem;

namespace {

struct PlannedFile {
  fs::path Target;
  std::string Bytes;
};

// Blanks the value of one configuration line, keeping its comment where it
// stands: a value ends at the first blank, so a line that begins with a
// blank reads as empty.
std::string BlankValue(const std::string& line) {
  std::size_t end = line.find(' ');
  if (end == std::string::npos) return {};
  if (line.find_first_not_of(' ', end) == std::string::npos) return {};
  return std::string(end, ' ') + line.substr(end);
}

// The configuration with the given lines (from 1) blanked, line ends kept.
std::string WithBlankLines(const std::string& text, std::initializer_list<int> lines) {
  std::string result;
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string::npos ? text.size() : end + 1;
    std::size_t bodyEnd = end == std::string::npos ? text.size() : end;
    if (bodyEnd > start && text[bodyEnd - 1] == '\r') --bodyEnd;
    std::string body = text.substr(start, bodyEnd - start);
    if (std::find(lines.begin(), lines.end(), number) != lines.end()) body = BlankValue(body);
    result += body;
    result.append(text, bodyEnd, next - bodyEnd);
    start = next;
  }
  return result;
}

bool SameFileName(const std::string& a, const char* b) { return SameNameCaseAside(a, b); }

// A path as a shell reads it back: plain where it is safe, else quoted.
std::string ShellWord(const std::string& text) {
  const char* safe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./-+:@%,=";
  if (!text.empty() && text.find_first_not_of(safe) == std::string::npos) return text;
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

int Fail(std::ostream& err, const fs::path& file, const std::string& reason, int code) {
  err << "zenplan: --init: " << file.string() << ": " << reason << "\n";
  return code;
}

}  // namespace

std::string SampleDirectory() {
  std::string exe = ExecutableDirectory();
  std::error_code ec;
  if (!exe.empty()) {
    fs::path installed = (fs::path(exe) / ZEN_SAMPLE_FROM_BIN).lexically_normal();
    if (fs::is_directory(installed, ec)) return installed.string();
    // A program run from its build tree takes the source's samples.
    fs::path here = fs::weakly_canonical(exe, ec);
    if (!ec && here == fs::weakly_canonical(ZEN_BUILD_DIR, ec) &&
        fs::is_directory(ZEN_SAMPLE_SOURCE_DIR, ec))
      return ZEN_SAMPLE_SOURCE_DIR;
  }
  return {};
}

int InitDirectory(const std::string& dir, std::ostream& out, std::ostream& err) {
  std::string sample = SampleDirectory();
  if (sample.empty()) {
    fs::path expected = fs::path(ExecutableDirectory()) / ZEN_SAMPLE_FROM_BIN;
    return Fail(err, expected.lexically_normal(), "sample data not found", ErrFileNotFound);
  }
  return InitDirectoryFrom(sample, dir, out, err);
}

int InitDirectoryFrom(const std::string& sampleDir, const std::string& dir, std::ostream& out,
                      std::ostream& err) {
  if (dir.empty()) return Fail(err, dir, "no directory given", ErrPathNotFound);
  std::error_code ec;
  fs::path target = fs::absolute(fs::path(dir), ec).lexically_normal();
  if (ec) return Fail(err, dir, ec.message(), ErrPathNotFound);

  // Every file of the sample, the two configurations with their drive and
  // directory lines blanked, read before anything is written.
  std::vector<std::string> names;
  for (fs::directory_iterator it(sampleDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  if (ec) return Fail(err, sampleDir, "sample data not found", ErrFileNotFound);
  std::sort(names.begin(), names.end());
  bool haveConfig = std::any_of(names.begin(), names.end(), [](const std::string& n) {
    return SameFileName(n, "ZENPLAN.CFG");
  });
  if (!haveConfig)
    return Fail(err, fs::path(sampleDir) / "ZENPLAN.CFG", "file not found", ErrFileNotFound);

  std::vector<PlannedFile> planned;
  for (const auto& name : names) {
    std::string bytes, reason;
    if (int code = ReadHostFile((fs::path(sampleDir) / name).string(), bytes, reason))
      return Fail(err, fs::path(sampleDir) / name, reason, code);
    if (SameFileName(name, "ZENPLAN.CFG"))
      bytes = WithBlankLines(bytes, {4, 5});
    else if (SameFileName(name, "ZENRENEW.CFG"))
      bytes = WithBlankLines(bytes, {1, 2});
    planned.push_back({target / name, std::move(bytes)});
  }

  // Nothing is overwritten: a file already there, under any letter case the
  // programs would take it for, stops the whole set up before it starts.
  if (fs::exists(target, ec) && !fs::is_directory(target, ec))
    return Fail(err, target, "exists and is not a directory", ErrAccessDenied);
  if (fs::is_directory(target, ec)) {
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
      std::string existing = it->path().filename().string();
      for (const auto& file : planned)
        if (SameNameCaseAside(existing, file.Target.filename().string()))
          return Fail(err, it->path(), "exists; nothing was written", ErrAccessDenied);
    }
    if (ec) return Fail(err, target, ec.message(), DosErrorFromErrno(ec.value(), false));
  } else {
    fs::create_directories(target, ec);
    if (ec) return Fail(err, target, ec.message(), DosErrorFromErrno(ec.value(), true));
  }

  std::vector<fs::path> written;
  for (const auto& file : planned) {
    int savedErrno = 0;
    int code = WriteNewHostFile(file.Target.string(), file.Bytes, savedErrno);
    if (code != 0) {
      for (const auto& done : written) RemoveHostFile(done.string());
      std::string reason = savedErrno == EEXIST ? std::string("exists; nothing was written")
                                                : std::string(std::strerror(savedErrno));
      return Fail(err, file.Target, reason, code);
    }
    written.push_back(file.Target);
  }

  out << "Sample sites and element sets are in " << target.string() << "; start with: cd "
      << ShellWord(target.string()) << " && zenplan\n"
      << "or, for tonight's visible passes over your own place, in your time zone:\n"
      << "  cd " << ShellWord(target.string())
      << " && zenplan --batch --site \"Home,52.3702,4.8952,2\" --elements LOW.TLE \\\n"
      << "       --magnitudes MAGNITUDES.TXT --start now --stop +12h --tz local --visible-only\n"
      << "(your name, latitude and longitude in degrees, north and east positive, and height "
         "in metres)\n";
  return 0;
}
