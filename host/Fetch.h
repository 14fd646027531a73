#pragma once
// Fetching a URL into a byte buffer over HTTP or HTTPS (libcurl), with a
// cache that keeps element services from being asked too often.
//
// The transfer: certificates always verified, at most 5 redirects, http and
// https only (also for redirects, and a redirect never leaves https), the usual proxy variables
// (http_proxy, https_proxy, no_proxy) as libcurl reads them. Only status 200 (and 304 to a
// conditional request) counts as an answer.
//
// The cache: one file per URL in the cache directory, holding the body with
// its ETag, Last-Modified and the time of the last fetch, written whole
// (temporary file, then rename). A directory that is not the user's own, or
// that others may write, is not used (a warning says so); an entry that is
// not a regular file of the user's is never read. Within FreshSeconds of the last fetch the
// cached body is used without a request, unless Refresh is set. A later
// fetch is conditional (If-None-Match / If-Modified-Since); 304 means the
// cached copy. When a fetch fails and a cached copy exists, that copy is
// used with a warning naming its age.
//
// Environment: ZEN_FETCH_CONNECT_TIMEOUT and ZEN_FETCH_TIMEOUT (seconds,
// fractions allowed) replace the connect and whole-transfer limits of
// DefaultFetchOptions, so a run of the programs can be given short limits.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/Files.h"

struct FetchOptions {
  std::string CacheDirectory;  // empty: DefaultCacheDirectory()
  bool UseCache = true;        // false: neither read nor write the cache
  bool Refresh = false;        // ask the server even within FreshSeconds
  long ConnectTimeoutMs = 10000;
  long TransferTimeoutMs = 120000;            // the whole transfer
  std::size_t MaximumBytes = InputSizeLimit;  // the limit of every input
  std::int64_t FreshSeconds = 2 * 3600;
  std::int64_t NowSeconds = 0;  // seconds since 1970 (UTC); 0: the system clock
  std::string CaFile;           // extra trust anchors (tests); empty: the system's
  // The caller's check of a body (for element text: ElementTextUsable),
  // fresh or cached alike. A fresh body it refuses is a failed fetch and is
  // never cached; a cached one it refuses is dropped and fetched again.
  std::function<bool(std::string_view body, std::string& reason)> Accept;
};

struct FetchResult {
  bool Ok = false;
  std::string Body;
  std::string Reason;      // when not Ok: why, in a few words ("HTTP status 404")
  std::string Warning;     // when Ok but something is worth a line (a stale cached copy)
  bool FromCache = false;  // Body is the cached copy
  bool Requested = false;  // a request went out
  long Status = 0;         // the last HTTP status, 0 without an answer
};

// Defaults with the environment's limits applied (see the top of this file).
FetchOptions DefaultFetchOptions();

// $XDG_CACHE_HOME/zenplan, else $HOME/.cache/zenplan; empty when neither is set.
std::string DefaultCacheDirectory();

// True for a text that begins "http://" or "https://" (letter case aside):
// such an argument names a URL, not a file.
bool IsFetchUrl(std::string_view text);

FetchResult FetchUrl(const std::string& url, const FetchOptions& options);

// A URL as it may be shown or stored: a password in it as "***"
// ("http://user:***@host/..."), control characters escaped ("\x1b").
std::string UrlForDisplay(std::string_view url);

// "2 hours 5 minutes", "40 minutes", "3 days 1 hour": an age for a warning.
std::string AgeText(std::int64_t seconds);
