// Fetches against a real server on the loopback interface (tests/fetch_server.py),
// and the cache that keeps a list from being fetched too often.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/Fetch.h"
#include "tests/LoopbackServer.h"
#include "tests/TestSupport.h"

namespace {

bool LooksLikeElements(std::string_view body, std::string& reason) {
  if (body.find("\n1 ") != std::string_view::npos) return true;
  reason = "neither element sets nor OMM";
  return false;
}

class FetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loopback requests must never go through a proxy of the environment.
    setenv("no_proxy", "*", 1);
    options_.CacheDirectory = (dir_.Path() / "cache").string();
    options_.ConnectTimeoutMs = 5000;
    options_.TransferTimeoutMs = 10000;
    options_.Accept = LooksLikeElements;
  }
  TempWorkDir dir_;
  FetchOptions options_;
};

TEST_F(FetchTest, ElementSetsAreFetchedAndCached) {
  LoopbackServer server;
  ASSERT_GT(server.Port(), 0);
  FetchResult r = FetchUrl(server.Url("/elements"), options_);
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_TRUE(r.Requested);
  EXPECT_FALSE(r.FromCache);
  EXPECT_EQ(r.Status, 200);
  EXPECT_NE(r.Body.find("ISS (ZARYA)\r\n1 25544U"), std::string::npos);
  EXPECT_TRUE(r.Warning.empty());

  // Within the interval: the cached copy, and the server sees no request.
  FetchResult again = FetchUrl(server.Url("/elements"), options_);
  ASSERT_TRUE(again.Ok);
  EXPECT_FALSE(again.Requested);
  EXPECT_TRUE(again.FromCache);
  EXPECT_EQ(again.Body, r.Body);
  EXPECT_EQ(server.Requests("/elements"), 1);

  // The refresh flag asks anyway, conditionally: 304 keeps the cached copy.
  options_.Refresh = true;
  FetchResult refreshed = FetchUrl(server.Url("/elements"), options_);
  ASSERT_TRUE(refreshed.Ok) << refreshed.Reason;
  EXPECT_TRUE(refreshed.Requested);
  EXPECT_EQ(refreshed.Status, 304);
  EXPECT_TRUE(refreshed.FromCache);
  EXPECT_EQ(refreshed.Body, r.Body);
  EXPECT_EQ(server.Requests("/elements"), 2);
}

TEST_F(FetchTest, AfterTheIntervalTheRequestIsConditional) {
  LoopbackServer server;
  const std::int64_t start = 2000000000;
  for (const char* path : {"/elements", "/lastmod"}) {
    SCOPED_TRACE(path);
    options_.NowSeconds = start;
    ASSERT_TRUE(FetchUrl(server.Url(path), options_).Ok);
    options_.NowSeconds = start + 2 * 3600 - 1;
    EXPECT_FALSE(FetchUrl(server.Url(path), options_).Requested);
    options_.NowSeconds = start + 2 * 3600;
    FetchResult r = FetchUrl(server.Url(path), options_);
    ASSERT_TRUE(r.Ok) << r.Reason;
    EXPECT_EQ(r.Status, 304);  // ETag for one path, Last-Modified for the other
    EXPECT_NE(r.Body.find("1 25544U"), std::string::npos);
    // The 304 counts as a fetch: the interval starts again from it.
    options_.NowSeconds = start + 3 * 3600;
    EXPECT_FALSE(FetchUrl(server.Url(path), options_).Requested);
    EXPECT_EQ(server.Requests(path), 2);
  }
}

TEST_F(FetchTest, FailuresNameTheirReason) {
  LoopbackServer server;
  options_.TransferTimeoutMs = 700;
  struct Case {
    std::string Url;
    std::string Reason;
  };
  const Case cases[] = {
      {server.Url("/html"), "neither element sets nor OMM"},
      {server.Url("/missing"), "HTTP status 404"},
      {server.Url("/empty"), "empty body"},
      {server.Url("/short"), "body cut short (100 of 1000 bytes)"},
      {server.Url("/silent"), "timed out"},
      {server.Url("/redirect/5"), "more than 5 redirects"},  // six hops
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/elements", "connection refused"},
      {"ftp://127.0.0.1/elements", "only http and https are fetched"},
      {"file:///etc/passwd", "only http and https are fetched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Url);
    FetchResult r = FetchUrl(c.Url, options_);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Reason.substr(0, c.Reason.size()), c.Reason) << r.Reason;
    EXPECT_TRUE(r.Body.empty());
  }
  // Nothing refused is kept: each of them is asked again next time.
  EXPECT_FALSE(FetchUrl(server.Url("/html"), options_).Ok);
  EXPECT_EQ(server.Requests("/html"), 2);
  // Five redirects are followed.
  FetchResult five = FetchUrl(server.Url("/redirect/4"), options_);
  EXPECT_TRUE(five.Ok) << five.Reason;
}

TEST_F(FetchTest, BodyLargerThanTheLimitIsRefused) {
  LoopbackServer server;
  options_.MaximumBytes = 64;
  FetchResult r = FetchUrl(server.Url("/elements"), options_);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Reason, "body larger than 64 bytes");
}

TEST_F(FetchTest, NetworkFailureUsesTheCachedCopyAndNamesItsAge) {
  LoopbackServer server;
  const std::int64_t start = 2000000000;
  options_.NowSeconds = start;
  std::string url = server.Url("/elements");
  ASSERT_TRUE(FetchUrl(url, options_).Ok);
  server.Stop();
  options_.NowSeconds = start + 3 * 3600 + 5 * 60;
  FetchResult r = FetchUrl(url, options_);
  ASSERT_TRUE(r.Ok);
  EXPECT_TRUE(r.Requested);
  EXPECT_TRUE(r.FromCache);
  EXPECT_NE(r.Body.find("1 25544U"), std::string::npos);
  EXPECT_EQ(r.Warning.substr(0, 18), "connection refused") << r.Warning;
  EXPECT_NE(r.Warning.find("using the copy cached 3 hours 5 minutes ago"), std::string::npos)
      << r.Warning;
}

TEST_F(FetchTest, CacheFileIsWholeAndPerUrl) {
  LoopbackServer server;
  ASSERT_TRUE(FetchUrl(server.Url("/elements"), options_).Ok);
  ASSERT_TRUE(FetchUrl(server.Url("/lastmod"), options_).Ok);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(options_.CacheDirectory))
    names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), 2u);  // no temporary left behind
  for (const auto& name : names) EXPECT_EQ(name.substr(name.size() - 6), ".cache");

  // A cache file cut short is no cached copy: the next fetch asks again.
  for (const auto& name : names) {
    std::filesystem::path file = std::filesystem::path(options_.CacheDirectory) / name;
    std::string data = ReadWholeFile(file);
    WriteWholeFile(file, data.substr(0, data.size() - 10));
  }
  FetchResult r = FetchUrl(server.Url("/elements"), options_);
  ASSERT_TRUE(r.Ok);
  EXPECT_TRUE(r.Requested);
  EXPECT_EQ(r.Status, 200);
}

TEST_F(FetchTest, UntrustedCertificateIsRefused) {
  std::string cert = (dir_.Path() / "cert.pem").string(), key = (dir_.Path() / "key.pem").string();
  std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  LoopbackServer server({"--tls", cert, key});
  ASSERT_GT(server.Port(), 0);
  FetchResult r = FetchUrl(server.Url("/elements", "https"), options_);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Reason.substr(0, 23), "certificate not trusted") << r.Reason;

  // The same server, once its certificate is trusted: the failure was the check.
  options_.CaFile = cert;
  FetchResult trusted = FetchUrl(server.Url("/elements", "https"), options_);
  EXPECT_TRUE(trusted.Ok) << trusted.Reason;
}

TEST_F(FetchTest, ARedirectNeverLeavesHttps) {
  std::string cert = (dir_.Path() / "cert.pem").string(), key = (dir_.Path() / "key.pem").string();
  std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  LoopbackServer secure({"--tls", cert, key});
  LoopbackServer plain;
  ASSERT_GT(secure.Port(), 0);
  ASSERT_GT(plain.Port(), 0);
  options_.CaFile = cert;
  options_.UseCache = false;
  // From https to http: refused, and the plain server is never asked.
  FetchResult down = FetchUrl(
      secure.Url("/goto/" + std::to_string(plain.Port()) + "/elements", "https"), options_);
  EXPECT_FALSE(down.Ok);
  EXPECT_EQ(down.Reason, "a redirect away from https is not followed");
  EXPECT_EQ(plain.Requests("/elements"), 0);
  // Within https, and from http up to https, redirects are followed.
  EXPECT_TRUE(FetchUrl(secure.Url("/redirect/2", "https"), options_).Ok);
  FetchResult up =
      FetchUrl(plain.Url("/gotos/" + std::to_string(secure.Port()) + "/elements"), options_);
  EXPECT_TRUE(up.Ok) << up.Reason;
  EXPECT_NE(up.Body.find("ISS (ZARYA)"), std::string::npos);
}

TEST(FetchOptionsTest, UrlsAreShownWithoutTheirPassword) {
  struct Case {
    const char* Url;
    const char* Shown;
  } cases[] = {
      {"https://user:secret@host/gp.php?a=b", "https://user:***@host/gp.php?a=b"},
      {"http://user:p@ss:w@rd@host:8080/x", "http://user:***@host:8080/x"},
      {"http://user@host/x", "http://user@host/x"},
      {"http://host/x?mail=a@b:c", "http://host/x?mail=a@b:c"},
      {"http://host/\r\n\x1b[2J", "http://host/\\x0d\\x0a\\x1b[2J"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlForDisplay(c.Url), c.Shown) << c.Url;
}

TEST(FetchOptionsTest, EnvironmentShortensTheLimits) {
  setenv("ZEN_FETCH_CONNECT_TIMEOUT", "0.25", 1);
  setenv("ZEN_FETCH_TIMEOUT", "2", 1);
  FetchOptions options = DefaultFetchOptions();
  EXPECT_EQ(options.ConnectTimeoutMs, 250);
  EXPECT_EQ(options.TransferTimeoutMs, 2000);
  setenv("ZEN_FETCH_TIMEOUT", "soon", 1);
  EXPECT_EQ(DefaultFetchOptions().TransferTimeoutMs, 120000);
  unsetenv("ZEN_FETCH_CONNECT_TIMEOUT");
  unsetenv("ZEN_FETCH_TIMEOUT");
  EXPECT_EQ(DefaultFetchOptions().ConnectTimeoutMs, 10000);
  EXPECT_EQ(options.MaximumBytes, 64u * 1024u * 1024u);
}

TEST(FetchOptionsTest, CacheDirectoryAndUrlsAndAges) {
  const char* oldXdg = std::getenv("XDG_CACHE_HOME");
  const char* oldHome = std::getenv("HOME");
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  setenv("XDG_CACHE_HOME", "/var/cache/u", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(DefaultCacheDirectory(), "/var/cache/u/zenplan");
  setenv("XDG_CACHE_HOME", "relative", 1);
  EXPECT_EQ(DefaultCacheDirectory(), "/home/u/.cache/zenplan");
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(DefaultCacheDirectory(), "/home/u/.cache/zenplan");
  if (oldXdg) setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");

  EXPECT_TRUE(IsFetchUrl("https://example.org/a"));
  EXPECT_TRUE(IsFetchUrl("HTTP://example.org/a"));
  EXPECT_FALSE(IsFetchUrl("ftp://example.org/a"));
  EXPECT_FALSE(IsFetchUrl("http.tle"));

  EXPECT_EQ(AgeText(59), "0 minutes");
  EXPECT_EQ(AgeText(61), "1 minute");
  EXPECT_EQ(AgeText(2 * 3600), "2 hours");
  EXPECT_EQ(AgeText(3 * 86400 + 3600 + 59), "3 days 1 hour");
}

}  // namespace
