// HTTP and HTTPS fetches through libcurl, and the cache of fetched bodies.
#include "host/Fetch.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "base/TextLines.h"
#include "host/Files.h"

namespace {

// ---- The cache file ----

struct CacheEntry {
  // Stays false until ReadCache has checked the whole file. The other fields may be partly filled
  // before that, so callers test this one first.
  bool Present = false;
  std::string ETag;
  std::string LastModified;
  std::int64_t FetchedSeconds = 0;
  std::string Body;
};

constexpr std::string_view CacheMagic = "zenplan cache 1";

// A stable file name for a URL (FNV-1a, 64 bits); the file also holds the
// URL, so two URLs of one hash never take each other's body.
std::string CacheFileName(const std::string& url) {
  std::uint64_t hash = 1469598103934665603ull;
  for (char c : url) {
    // Without the cast, a byte of 80h or more could be sign-extended where char is signed and
    // change the upper bits of the hash, giving another file name.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // 16 hex digits, ".cache" and the terminating null take 23 of the 32 bytes.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%016llx.cache", static_cast<unsigned long long>(hash));
  return buffer;
}

// Header values never hold line ends, so the header stays one value a line.
std::string OneLine(std::string_view text) {
  // A line end inside an ETag or date would otherwise start a new header line, or even end the
  // header early, when ReadCache splits it.
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// The URL as the cache file holds it: never a password. The file's name,
// from the whole URL, still keeps the entries of two sign-ins apart.
std::string StoredUrl(const std::string& url) { return UrlForDisplay(url); }

CacheEntry ReadCache(const std::filesystem::path& file, const std::string& url) {
  CacheEntry entry;
  // Another user who can write the folder could plant a FIFO or a link
  // there: only a regular file of the user's own is read.
  std::string data;
  if (!ReadOwnRegularFile(file.string(), data)) return entry;
  // The first empty line ends the header. The body may hold empty lines of its own, because it is
  // taken by position and not by lines.
  std::size_t headerEnd = data.find("\n\n");
  if (headerEnd == std::string::npos) return entry;
  std::istringstream header(data.substr(0, headerEnd));
  std::string line, cachedUrl;
  std::size_t length = 0;
  bool lengthSeen = false;
  if (!std::getline(header, line) || line != CacheMagic) return entry;
  while (std::getline(header, line)) {
    std::size_t space = line.find(' ');
    std::string key = line.substr(0, space);
    // A key without a space gets an empty value, and a key not listed below is ignored.
    std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "url")
      cachedUrl = value;
    else if (key == "etag")
      entry.ETag = value;
    else if (key == "last-modified")
      entry.LastModified = value;
    else if (key == "fetched")
      entry.FetchedSeconds = std::strtoll(value.c_str(), nullptr, 10);
    else if (key == "length") {
      // The length is compared with the bytes after the empty line: with headerEnd 100 and length
      // 50, the file must be 152 bytes long.
      length = static_cast<std::size_t>(std::strtoull(value.c_str(), nullptr, 10));
      lengthSeen = true;
    }
  }
  // A file cut short (a full disk before the rename was impossible, but a
  // hand-edited one is not) is no cached copy.
  if (cachedUrl != StoredUrl(url) || !lengthSeen || data.size() - (headerEnd + 2) != length)
    return entry;
  entry.Body = data.substr(headerEnd + 2);
  entry.Present = true;
  return entry;
}

// "" when the cache directory may be used (or is not there yet), else why
// not; with create it is made when missing, for a body to be written.
std::string CacheDirectoryProblem(const std::string& directory, bool create) {
  // These calls report through ec instead of throwing a filesystem error; ec is not examined, and
  // the state of the folder is judged by PrivateDirectoryProblem at the end.
  std::error_code ec;
  if (!std::filesystem::exists(directory, ec)) {
    if (!create) return {};
    // Made for the user alone, whatever the umask would allow others.
    std::filesystem::create_directories(directory, ec);
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all, ec);
  }
  return PrivateDirectoryProblem(directory);
}

// Written under a temporary name, flushed, then renamed: a reader sees the
// old file or the new one, never a part.
bool WriteCache(const std::filesystem::path& file, const std::string& url, const CacheEntry& entry,
                std::string& error) {
  // The folder is checked again here, this time creating it if missing; FetchUrl's earlier check
  // leaves a missing folder alone.
  if (std::string problem = CacheDirectoryProblem(file.parent_path().string(), true);
      !problem.empty()) {
    error = "cache " + file.parent_path().string() + " not used (" + problem + ")";
    return false;
  }
  std::string data(CacheMagic);
  // The keys must match those ReadCache looks for, and the length must be the byte count of the
  // body appended after the empty line.
  data += "\nurl " + StoredUrl(url) + "\netag " + OneLine(entry.ETag) + "\nlast-modified " +
          OneLine(entry.LastModified) + "\nfetched " + std::to_string(entry.FetchedSeconds) +
          "\nlength " + std::to_string(entry.Body.size()) + "\n\n";
  data += entry.Body;
  std::string reason;
  if (ReplaceHostFile(file.string(), data, ReplaceStyle::Private, reason) == 0) return true;
  error = "cannot write the cache " + file.parent_path().string() + ": " + reason;
  return false;
}

// ---- The transfer ----

struct Transfer {
  std::string Body;
  // FetchUrl sets this before the transfer starts; left at 0, OnBody would refuse the first byte.
  std::size_t Limit = 0;
  // Lets FailureReason tell a body refused for its size from other write errors, since libcurl
  // reports both with the same code.
  bool OverLimit = false;
  std::string ETag;
  std::string LastModified;
};

// libcurl calls this for each piece of the body as it arrives; user is the Transfer given as
// CURLOPT_WRITEDATA.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  // The test comes before the append, so Body never grows past Limit: with a limit of 1000 and 900
  // bytes held, a piece of 100 fits and one of 101 ends the transfer.
  if (t->Body.size() + n > t->Limit) {
    t->OverLimit = true;
    return 0;  // ends the transfer
  }
  t->Body.append(data, n);
  return n;
}

bool HeaderIs(std::string_view line, std::string_view name) {
  // The length test makes the index valid, and the colon must follow the name directly, so a
  // longer header name with the same beginning does not match.
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char a = line[i], b = name[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Call only after HeaderIs has matched, since the name and its colon are skipped unchecked. The
// quotes around an ETag stay, because the value is sent back as received.
std::string HeaderValue(std::string_view line, std::string_view name) {
  std::string_view value = line.substr(name.size() + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  return std::string(value);
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // The data carries no terminating null, so its length must come from size times count.
  std::string_view line(data, size * count);
  // Each response of a redirect chain brings its own headers; the last counts.
  if (line.substr(0, 5) == "HTTP/") {
    t->ETag.clear();
    t->LastModified.clear();
  } else if (HeaderIs(line, "etag")) {
    t->ETag = HeaderValue(line, "etag");
  } else if (HeaderIs(line, "last-modified")) {
    t->LastModified = HeaderValue(line, "last-modified");
  }
  // Any other count would make libcurl abort the transfer.
  return size * count;
}

std::string MegabytesText(std::size_t bytes) {
  // 5242880 bytes give "5 MB", while 1000000 give "1000000 bytes", so the limit shown is never
  // rounded.
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
  return std::to_string(bytes) + " bytes";
}

// Must run before curl_easy_cleanup, as some cases ask the handle for more details. The detail
// text is what libcurl wrote into the error buffer.
std::string FailureReason(CURLcode code, CURL* curl, const Transfer& t, const char* detail,
                          const FetchOptions& options) {
  std::string more = detail[0] ? std::string(": ") + detail : std::string();
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "host not found" + more;
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "proxy not found" + more;
    case CURLE_COULDNT_CONNECT: {
      long osError = 0;
      curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
      if (osError == ECONNREFUSED) return "connection refused" + more;
      return "cannot connect" + more;
    }
    case CURLE_OPERATION_TIMEDOUT:
      return "timed out" + more;
    case CURLE_PARTIAL_FILE: {
      // A negative length means the server announced none, and the byte counts are then left out.
      curl_off_t expected = -1;
      curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
      std::string reason = "body cut short";
      if (expected >= 0)
        reason +=
            " (" + std::to_string(t.Body.size()) + " of " + std::to_string(expected) + " bytes)";
      return reason;
    }
    case CURLE_FILESIZE_EXCEEDED:
      return "body larger than " + MegabytesText(options.MaximumBytes);
    case CURLE_WRITE_ERROR:
      // A short return from OnBody arrives here as a write error; without the flag it falls
      // through to libcurl's own text.
      if (t.OverLimit) return "body larger than " + MegabytesText(options.MaximumBytes);
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
      return "certificate not trusted" + more;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "only http and https are fetched" + more;
    case CURLE_TOO_MANY_REDIRECTS:
      return "more than 5 redirects";
    default:
      break;
  }
  return std::string(curl_easy_strerror(code)) + more;
}

void GlobalInitOnce() {
  static std::once_flag once;
  // libcurl needs its global set-up before the first handle; call_once keeps threads that fetch at
  // the same time from running it twice.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::int64_t NowSeconds(const FetchOptions& options) {
  // A nonzero NowSeconds replaces the system clock, which fixes the ages of cached copies.
  if (options.NowSeconds != 0) return options.NowSeconds;
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The prefix must be given in lower case, because only the text is folded.
bool StartsCaseAside(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

long MillisecondsFromEnvironment(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  double seconds = std::strtod(text, &end);
  // The whole text must be a number above 0 and at most one day. The negated comparison also turns
  // away NaN, which would pass a plain "seconds <= 0" test.
  if (end == text || *end != '\0' || !(seconds > 0.0) || seconds > 86400.0) return fallback;
  long ms = static_cast<long>(seconds * 1000.0);
  // "2.5" gives 2500. A value such as "0.0004" would be cut to 0, which libcurl takes as its
  // default or as no limit, so it becomes 1.
  return ms > 0 ? ms : 1;
}

}  // namespace

FetchOptions DefaultFetchOptions() {
  FetchOptions options;
  // The value already in options is the fallback, so an unset or malformed variable leaves the
  // default standing.
  options.ConnectTimeoutMs =
      MillisecondsFromEnvironment("ZEN_FETCH_CONNECT_TIMEOUT", options.ConnectTimeoutMs);
  options.TransferTimeoutMs =
      MillisecondsFromEnvironment("ZEN_FETCH_TIMEOUT", options.TransferTimeoutMs);
  return options;
}

std::string DefaultCacheDirectory() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // The base directory rules take only an absolute XDG_CACHE_HOME.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/zenplan";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.cache/zenplan";
  // With neither variable usable there is no cache folder, and FetchUrl then works without a
  // cache.
  return {};
}

bool IsFetchUrl(std::string_view text) {
  return StartsCaseAside(text, "http://") || StartsCaseAside(text, "https://");
}

std::string UrlForDisplay(std::string_view url) {
  std::string shown(url);
  // The user information ends at the last "@" before the path; a password
  // follows the first ":" in it.
  std::size_t scheme = shown.find("://");
  if (scheme != std::string::npos) {
    std::size_t start = scheme + 3;
    std::size_t end = shown.find_first_of("/?#", start);
    if (end == std::string::npos) end = shown.size();
    // The search runs backwards from the end of the host part, so an "@" in the path is not
    // mistaken for the end of the user information.
    std::size_t at = shown.rfind('@', end - 1);
    if (at != std::string::npos && at >= start) {
      std::size_t colon = shown.find(':', start);
      // The colon must come before the "@": "user:pw@host/a@b" becomes "user:***@host/a@b", while
      // the port in "user@host:80" is left alone.
      if (colon != std::string::npos && colon < at) shown.replace(colon + 1, at - colon - 1, "***");
    }
  }
  return ControlsEscaped(shown);
}

std::string AgeText(std::int64_t seconds) {
  // A clock set back can make an age negative; it is shown as "0 minutes".
  if (seconds < 0) seconds = 0;
  std::int64_t minutes = seconds / 60, hours = minutes / 60, days = hours / 24;
  auto unit = [](std::int64_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  // Only the two largest units are shown, the second only when it is not zero: 93600 seconds give
  // "1 day 2 hours", and 86400 give "1 day".
  if (days > 0) return unit(days, "day") + (hours % 24 ? " " + unit(hours % 24, "hour") : "");
  if (hours > 0)
    return unit(hours, "hour") + (minutes % 60 ? " " + unit(minutes % 60, "minute") : "");
  return unit(minutes, "minute");
}

// Tries a fresh cached copy first, then asks the server, and falls back to an older copy on
// failure. Ok tells whether there is a body, FromCache where it came from, and Requested whether a
// transfer was tried.
FetchResult FetchUrl(const std::string& url, const FetchOptions& options) {
  FetchResult result;
  std::int64_t now = NowSeconds(options);

  std::string directory =
      options.CacheDirectory.empty() ? DefaultCacheDirectory() : options.CacheDirectory;
  bool caching = options.UseCache && !directory.empty();
  if (caching) {
    // A folder others may write is a folder where they plant entries.
    std::string problem = CacheDirectoryProblem(directory, false);
    if (!problem.empty()) {
      caching = false;
      result.Warning = "cache " + directory + " not used (" + problem + "); fetched without it";
    }
  }
  std::filesystem::path cacheFile =
      caching ? std::filesystem::path(directory) / CacheFileName(url) : "";
  CacheEntry cached = caching ? ReadCache(cacheFile, url) : CacheEntry{};
  // A cached body is checked exactly as a fresh one: what fails is dropped
  // and fetched again.
  std::string refusedCached;
  if (cached.Present && options.Accept && !options.Accept(cached.Body, refusedCached))
    cached = CacheEntry{};
  // Without a cached copy this number means nothing, so each use of it depends on Present.
  std::int64_t age = now - cached.FetchedSeconds;

  // With FreshSeconds at 3600, an age of 3599 is served from the cache and 3600 asks the server. A
  // copy stamped in the future counts as stale. Refresh skips this return, yet the copy still
  // serves for the conditional request and as the fallback.
  if (cached.Present && !options.Refresh && age >= 0 && age < options.FreshSeconds) {
    result.Ok = true;
    result.FromCache = true;
    result.Body = std::move(cached.Body);
    return result;
  }

  // From here on every failure falls back to the cached copy, if there is one.
  auto fail = [&](std::string reason) {
    // A cached copy exists only when caching is on, so the warning set here cannot overwrite the
    // one about an unused folder.
    if (cached.Present) {
      result.Ok = true;
      result.FromCache = true;
      result.Body = std::move(cached.Body);
      result.Warning = reason + "; using the copy cached " + AgeText(age) + " ago";
    } else {
      result.Ok = false;
      result.Body.clear();
    }
    // Reason is filled even when the cached copy makes the result Ok, so a caller can still learn
    // what went wrong.
    result.Reason = std::move(reason);
    return result;
  };

  GlobalInitOnce();
  CURL* curl = curl_easy_init();
  if (!curl) return fail("the HTTP library could not start");

  Transfer transfer;
  transfer.Limit = options.MaximumBytes;
  char detail[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  // With these headers the server can answer 304 without a body when the copy is still current.
  // curl_slist_append copies the text, so the temporary string may go.
  if (cached.Present && !cached.ETag.empty())
    headers = curl_slist_append(headers, ("If-None-Match: " + cached.ETag).c_str());
  if (cached.Present && !cached.LastModified.empty())
    headers = curl_slist_append(headers, ("If-Modified-Since: " + cached.LastModified).c_str());

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect may go from http to https, never from https back to http.
  const bool secure = StartsCaseAside(url, "https://");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate's name match the host.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.CaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.CaFile.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.ConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.TransferTimeoutMs);
  // This stops a body whose announced size is too large; OnBody counts the bytes that really
  // arrive, which also covers a body with no announced size.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.MaximumBytes));
  // Keeps libcurl from using signals for its timeouts, which matters in a program with threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "zenplan");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  // libcurl keeps only a pointer to this list, so it must live until the transfer is over.
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  CURLcode code = curl_easy_perform(curl);
  result.Requested = true;
  // Stays 0 when no response arrived.
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  result.Status = status;
  // The reason is built here because the handle it may query is released just below.
  std::string reason =
      code == CURLE_OK ? std::string() : FailureReason(code, curl, transfer, detail, options);
  if (secure && code == CURLE_UNSUPPORTED_PROTOCOL)
    reason = "a redirect away from https is not followed";
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) return fail(reason);

  if (status == 304) {
    // Guards against a server that sends 304 although no condition was sent; there would be no
    // body to return.
    if (!cached.Present) return fail("HTTP status 304 without a cached copy");
    // The new stamp starts another fresh period for the old body. ETag and date are replaced only
    // where the server sent new ones.
    cached.FetchedSeconds = now;
    if (!transfer.ETag.empty()) cached.ETag = transfer.ETag;
    if (!transfer.LastModified.empty()) cached.LastModified = transfer.LastModified;
    std::string error;
    // A failed write costs only a warning, since the body itself is still good.
    if (!WriteCache(cacheFile, url, cached, error)) result.Warning = error;
    result.Ok = true;
    result.FromCache = true;
    result.Body = std::move(cached.Body);
    return result;
  }
  // Redirects have been followed by now, so this is the status of the last response.
  if (status != 200) return fail("HTTP status " + std::to_string(status));
  if (transfer.Body.empty()) return fail("empty body");
  std::string refused;
  // Nothing has been written yet, so a refused body leaves the cached copy in place for the
  // fallback.
  if (options.Accept && !options.Accept(transfer.Body, refused)) return fail(refused);

  if (caching) {
    CacheEntry fresh;
    fresh.Present = true;
    fresh.ETag = transfer.ETag;
    fresh.LastModified = transfer.LastModified;
    fresh.FetchedSeconds = now;
    // Copied rather than moved, because the result takes the same body after the write.
    fresh.Body = transfer.Body;
    std::string error;
    if (!WriteCache(cacheFile, url, fresh, error)) result.Warning = error;
  }
  result.Ok = true;
  result.Body = std::move(transfer.Body);
  return result;
}
