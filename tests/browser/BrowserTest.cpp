// The page in a real browser: Debian's headless Chromium opens a written
// page, shows its DOM, its console and a screenshot. Skipped, with the way to
// install one, where no browser is on PATH. ZEN_BROWSER names another binary;
// ZEN_SCREENSHOT=FILE keeps a picture of the sample data's page (the
// README's): its heading and first timeline above the first sky plots.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/formats/PageFixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string FindBrowser() {
  if (const char* chosen = std::getenv("ZEN_BROWSER"); chosen && *chosen) return chosen;
  const char* path = std::getenv("PATH");
  if (!path) return {};
  for (const char* name : {"chromium-headless-shell", "chromium"}) {
    std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
      std::size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
      if (!candidate.parent_path().empty() && access(candidate.c_str(), X_OK) == 0)
        return candidate.string();
      start = end + 1;
    }
  }
  return {};
}

struct BrowserRun {
  int ExitCode = -1;
  std::string Out, Log;
};

// The browser with the flags of a quiet, offline, throw-away profile, on a
// page; standard output and error kept. A browser still running after a
// minute is stopped (and the run fails).
BrowserRun RunBrowser(const std::string& browser, const fs::path& dir, const fs::path& page,
                      std::vector<std::string> extra) {
  fs::path profile =
      dir / ("profile-" + std::to_string(extra.size()) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(profile);
  std::vector<std::string> args = {browser,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile.string(),
                                   "--enable-logging=stderr",
                                   "--v=0"};
  // Chromium's sandbox refuses to start as root.
  if (geteuid() == 0) args.push_back("--no-sandbox");
  for (std::string& e : extra) args.push_back(std::move(e));
  args.push_back("file://" + fs::absolute(page).string());

  fs::path outPath = dir / "browser.out", logPath = dir / "browser.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  BrowserRun run;
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (true) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (status != -1 && WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  run.Out = ReadWholeFile(outPath);
  run.Log = ReadWholeFile(logPath);
  return run;
}

// Lines of the browser's log that report the page's console or a refusal
// of its policy; the browser's own chatter (no system bus, no GPU) is not.
std::vector<std::string> ConsoleErrors(const std::string& log) {
  std::vector<std::string> errors;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    for (const char* sign :
         {"CONSOLE", "Uncaught", "Refused to", "Content Security Policy", "ERR_"}) {
      if (line.find(sign) != std::string::npos) {
        errors.push_back(line);
        break;
      }
    }
    start = end + 1;
  }
  return errors;
}

struct Picture {
  unsigned Width = 0, Height = 0;
  std::vector<unsigned char> Rgb;
};

bool ReadPng(const fs::path& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  picture.Width = image.width;
  picture.Height = image.height;
  picture.Rgb.resize(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Share of pixels unlike the top-left one, and how many colours there are.
void Coverage(const Picture& p, double& differing, std::size_t& colours) {
  std::set<unsigned> seen;
  std::size_t unlike = 0, pixels = p.Rgb.size() / 3;
  for (std::size_t k = 0; k < pixels; ++k) {
    const unsigned char* c = &p.Rgb[3 * k];
    if (c[0] != p.Rgb[0] || c[1] != p.Rgb[1] || c[2] != p.Rgb[2]) ++unlike;
    if (seen.size() < 4096) seen.insert(unsigned(c[0]) << 16 | unsigned(c[1]) << 8 | c[2]);
  }
  differing = pixels ? double(unlike) / double(pixels) : 0.0;
  colours = seen.size();
}

double Luminance(const Picture& p, std::size_t x, std::size_t y) {
  const unsigned char* c = &p.Rgb[3 * (y * p.Width + x)];
  return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}

class BrowserPage : public ::testing::Test {
 protected:
  void SetUp() override {
    browser = FindBrowser();
    if (browser.empty()) {
      GTEST_SKIP() << "no chromium-headless-shell or chromium on PATH: "
                      "install one with ZEN_WANT_BROWSER=1 bash scripts/setup.sh";
    }
    page = dir.Path() / "schedule.html";
    WriteWholeFile(page, fixture.Page());
  }
  PageFixture fixture = NightFixture(true);
  TempWorkDir dir;
  std::string browser;
  fs::path page;
};

TEST_F(BrowserPage, DomShowsEveryPassAndTheConsoleNoError) {
  BrowserRun run = RunBrowser(browser, dir.Path(), page, {"--dump-dom"});
  ASSERT_EQ(run.ExitCode, 0) << run.Log;
  ParsedPage dom(run.Out);
  ASSERT_TRUE(dom.Ok());
  EXPECT_EQ(dom.Select("//tr[@class='pass']").size(), fixture.PassCount());
  EXPECT_EQ(dom.Select("//svg[@class='sky']").size(), fixture.PassCount());
  EXPECT_EQ(dom.Select("//svg[@class='sky']//polyline[@class='track']").size(),
            fixture.PassCount());
  EXPECT_EQ(dom.Select("//svg[@class='timeline']").size(), fixture.Request.Sites.size());
  // The hostile name is text in the browser too: the page's script is the only one.
  EXPECT_EQ(dom.Select("//script").size(), 1u);
  std::size_t shown = 0;
  for (xmlNodePtr cell : dom.Select("//tr[@class='pass']/td[1]")) {
    shown += TextOf(cell) == "<script>alert(1)</script>" ? 1u : 0u;
  }
  EXPECT_EQ(shown, 2u);
  std::vector<std::string> errors = ConsoleErrors(run.Log);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(BrowserPage, ConsoleErrorsOfABrokenPageAreSeen) {
  // The check above would pass on a browser that logs nothing: here a page
  // with a failing script and one that breaks the page's policy must show.
  std::string html = fixture.Page();
  std::size_t body = html.find("</body>");
  ASSERT_NE(body, std::string::npos);
  html.insert(body, "<script>undefinedFunctionOfThisTest();</script>");
  fs::path broken = dir.Path() / "broken.html";
  WriteWholeFile(broken, html);
  BrowserRun run = RunBrowser(browser, dir.Path(), broken, {"--dump-dom"});
  ASSERT_EQ(run.ExitCode, 0) << run.Log;
  EXPECT_FALSE(ConsoleErrors(run.Log).empty()) << run.Log;

  std::string plain =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
      "<script>undefinedFunctionOfThisTest();</script></body></html>";
  fs::path failing = dir.Path() / "failing.html";
  WriteWholeFile(failing, plain);
  run = RunBrowser(browser, dir.Path(), failing, {"--dump-dom"});
  std::vector<std::string> errors = ConsoleErrors(run.Log);
  ASSERT_FALSE(errors.empty()) << run.Log;
  EXPECT_NE(run.Log.find("undefinedFunctionOfThisTest"), std::string::npos);
}

TEST_F(BrowserPage, ScreenshotsAreNotBlankInLightAndDarkMode) {
  fs::path light = dir.Path() / "light.png", dark = dir.Path() / "dark.png";
  BrowserRun run = RunBrowser(
      browser, dir.Path(), page,
      {"--window-size=1000,1150", "--hide-scrollbars", "--screenshot=" + light.string()});
  ASSERT_EQ(run.ExitCode, 0) << run.Log;
  run = RunBrowser(browser, dir.Path(), page,
                   {"--window-size=1000,1150", "--hide-scrollbars", "--force-dark-mode",
                    "--blink-settings=preferredColorScheme=0", "--screenshot=" + dark.string()});
  ASSERT_EQ(run.ExitCode, 0) << run.Log;

  Picture lightPicture, darkPicture;
  ASSERT_TRUE(ReadPng(light, lightPicture));
  ASSERT_TRUE(ReadPng(dark, darkPicture));
  for (const Picture* p : {&lightPicture, &darkPicture}) {
    EXPECT_EQ(p->Width, 1000u);
    double differing;
    std::size_t colours;
    Coverage(*p, differing, colours);
    // Text, plots and bars cover a good part of the page in many shades.
    EXPECT_GT(differing, 0.05);
    EXPECT_GT(colours, 64u);
  }
  // The page's background follows the colour scheme.
  EXPECT_GT(Luminance(lightPicture, 2, 2), 200.0);
  EXPECT_LT(Luminance(darkPicture, 2, 2), 60.0);
}

TEST_F(BrowserPage, PrintsEachSiteOnItsOwnPages) {
  fs::path pdf = dir.Path() / "schedule.pdf";
  BrowserRun run = RunBrowser(browser, dir.Path(), page,
                              {"--no-pdf-header-footer", "--print-to-pdf=" + pdf.string()});
  ASSERT_EQ(run.ExitCode, 0) << run.Log;
  std::string bytes = ReadWholeFile(pdf);
  ASSERT_EQ(bytes.rfind("%PDF-", 0), 0u);
  // Page objects: "/Type /Page" not followed by "s".
  std::size_t pages = 0;
  for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos;
       at = bytes.find("/Type /Page", at + 1)) {
    pages += bytes.compare(at, 12, "/Type /Pages") != 0 ? 1u : 0u;
  }
  // The heading with the first site, then the second site from a page of its own.
  EXPECT_GE(pages, 2u);
}

// The page the real zenplan writes over the sample data, with its CSV.
class SampleBrowserPage : public ::testing::Test {
 protected:
  void SetUp() override {
    browser = FindBrowser();
    if (browser.empty()) {
      GTEST_SKIP() << "no chromium-headless-shell or chromium on PATH: "
                      "install one with ZEN_WANT_BROWSER=1 bash scripts/setup.sh";
    }
    std::string error;
    ASSERT_EQ(RunOnSample(dir.Path(), {"--visible", "--format", "html", "--output", "sample.html"},
                          error),
              0)
        << error;
    ASSERT_EQ(
        RunOnSample(dir.Path(), {"--visible", "--format", "csv", "--output", "sample.csv"}, error),
        0)
        << error;
    std::string csv = dir.Read("sample.csv");
    passes =
        static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) - 1;  // less the heading
    page = dir.Path() / "sample.html";
  }
  TempWorkDir dir;
  std::string browser;
  fs::path page;
  std::size_t passes = 0;
};

// The rows of a picture from first, as many as count (fewer at its end).
void AppendRows(const Picture& from, unsigned first, unsigned count, Picture& to) {
  first = std::min(first, from.Height);
  count = std::min(count, from.Height - first);
  to.Width = from.Width;
  to.Height += count;
  auto begin = from.Rgb.begin() + static_cast<std::ptrdiff_t>(3ull * from.Width * first);
  to.Rgb.insert(to.Rgb.end(), begin,
                begin + static_cast<std::ptrdiff_t>(3ull * from.Width * count));
}

// The first row from `from` on that holds the colour rgb, or the height.
unsigned FirstRowWith(const Picture& p, unsigned rgb, unsigned from = 0) {
  for (unsigned y = from; y < p.Height; ++y) {
    for (unsigned x = 0; x < p.Width; ++x) {
      const unsigned char* c = &p.Rgb[3 * (std::size_t(y) * p.Width + x)];
      if ((unsigned(c[0]) << 16 | unsigned(c[1]) << 8 | c[2]) == rgb) return y;
    }
  }
  return p.Height;
}
// The light page's colours of the table headings and of the sky plots.
constexpr unsigned HeadingRowColour = 0xf3f5f8, SkyColour = 0xf4f7fb;

TEST_F(SampleBrowserPage, DomHoldsEveryPassTheConsoleNoErrorAndTheScreenIsNotBlank) {
  ASSERT_GT(passes, 100u);
  BrowserRun run = RunBrowser(browser, dir.Path(), page, {"--dump-dom"});
  ASSERT_EQ(run.ExitCode, 0) << run.Log;
  ParsedPage dom(run.Out);
  ASSERT_TRUE(dom.Ok());
  EXPECT_EQ(dom.Select("//tr[@class='pass']").size(), passes);
  EXPECT_EQ(dom.Select("//svg[@class='sky']//polyline[@class='track']").size(), passes);
  EXPECT_EQ(dom.Select("//section[@class='site']").size(), 3u);
  EXPECT_EQ(dom.Select("//script").size(), 1u);
  std::vector<std::string> errors = ConsoleErrors(run.Log);
  EXPECT_TRUE(errors.empty()) << errors.front();

  // Tall enough to reach below the first site's table to its sky plots.
  fs::path shot = dir.Path() / "sample.png";
  run =
      RunBrowser(browser, dir.Path(), page,
                 {"--window-size=800,2600", "--hide-scrollbars", "--screenshot=" + shot.string()});
  ASSERT_EQ(run.ExitCode, 0) << run.Log;
  errors = ConsoleErrors(run.Log);
  EXPECT_TRUE(errors.empty()) << errors.front();
  Picture picture;
  ASSERT_TRUE(ReadPng(shot, picture));
  double differing;
  std::size_t colours;
  Coverage(picture, differing, colours);
  EXPECT_GT(differing, 0.05);
  EXPECT_GT(colours, 64u);
  const unsigned table = FirstRowWith(picture, HeadingRowColour);
  const unsigned skies = FirstRowWith(picture, SkyColour, table);
  EXPECT_LT(skies, picture.Height);  // the plots are drawn below the table

  if (const char* keep = std::getenv("ZEN_SCREENSHOT"); keep && *keep) {
    // The heading and the first timeline, then two rows of sky plots.
    Picture kept;
    AppendRows(picture, 0, table >= 4 ? table - 4 : 0, kept);
    AppendRows(picture, skies >= 14 ? skies - 14 : 0, 530, kept);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kept.Width;
    image.height = kept.Height;
    image.format = PNG_FORMAT_RGB;
    EXPECT_TRUE(png_image_write_to_file(&image, keep, 0, kept.Rgb.data(), 0, nullptr)) << keep;
  }
}

}  // namespace
