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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/ProgramRun.h"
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

namespace {

// A page of an observer's evening made by the real binary: one site typed on
// the command line, a day of the sample sets with visibility, magnitudes and
// a zone, so the timeline is crowded and the plots have labels close together.
class ObserverBrowserPage : public ::testing::Test {
 protected:
  void SetUp() override {
    browser = FindBrowser();
    if (browser.empty()) {
      GTEST_SKIP() << "no chromium-headless-shell or chromium on PATH: "
                      "install one with ZEN_WANT_BROWSER=1 bash scripts/setup.sh";
    }
    const fs::path sample = fs::path(ZEN_SOURCE_DIR) / "sample";
    ProgramResult made = RunProgram(ZENPLAN_BINARY, {"--batch",
                                                     "--site",
                                                     "Home,52.3702,4.8952,2",
                                                     "--elements",
                                                     (sample / "LOW.TLE").string(),
                                                     "--elements",
                                                     (sample / "SUNSYNC.TLE").string(),
                                                     "--magnitudes",
                                                     (sample / "MAGNITUDES.TXT").string(),
                                                     "--start",
                                                     "2026-12-22T00:00",
                                                     "--stop",
                                                     "+1d",
                                                     "--mask",
                                                     "5",
                                                     "--visible",
                                                     "--tz",
                                                     "Europe/Amsterdam",
                                                     "--format",
                                                     "html",
                                                     "--output",
                                                     (dir.Path() / "evening.html").string()});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    html = ReadWholeFile(dir.Path() / "evening.html");
  }

  // The page with a script of the test's own that measures the laid-out
  // page and writes what it found into a <pre id="measured">: the page's
  // policy, which would refuse that script, left out of this copy only.
  fs::path MeasuringCopy() const {
    std::string copy = html;
    std::size_t policy = copy.find("<meta http-equiv=\"Content-Security-Policy\"");
    if (policy != std::string::npos) copy.erase(policy, copy.find('>', policy) + 1 - policy);
    const char* script = R"js(<script>(function(){
var r=[];function box(e){return e.getBoundingClientRect();}
function over(a,b){return a.left<b.right-0.5&&b.left<a.right-0.5&&a.top<b.bottom-0.5&&b.top<a.bottom-0.5;}
function outside(a,s){return a.left<s.left-0.5||a.right>s.right+0.5||a.top<s.top-0.5||a.bottom>s.bottom+0.5;}
function check(svg,cls,name){[].forEach.call(document.querySelectorAll(svg),function(s,i){
var sb=box(s),ls=[].map.call(s.querySelectorAll(cls),box);
ls.forEach(function(a,j){if(outside(a,sb))r.push(name+' outside '+i);
ls.forEach(function(b,k){if(k>j&&over(a,b))r.push(name+' overlap '+i+' '+j+' '+k);});});});}
check('svg.sky','text.tl','plot label');check('svg.timeline','text.sl','timeline name');
check('svg.timeline','text.hl','hour label');
var t=document.querySelector('svg.timeline text.sl');r.push('timeline text height '+box(t).height.toFixed(1));
r.push('page wider than window '+(document.documentElement.scrollWidth>window.innerWidth+1));
var tb=document.querySelector('table.passes'),sc=tb.parentNode;
r.push('table scrolls '+(sc.scrollWidth>sc.clientWidth+1));
r.push('table columns '+tb.rows[0].cells.length);
var p=document.createElement('pre');p.id='measured';p.textContent=r.join('\n');document.body.appendChild(p);
})();</script>)js";
    copy.insert(copy.rfind("</body>"), script);
    fs::path path = dir.Path() / "measured.html";
    WriteWholeFile(path, copy);
    return path;
  }

  // What the measuring script found at a window width.
  std::vector<std::string> Measured(int width) {
    BrowserRun run = RunBrowser(browser, dir.Path(), MeasuringCopy(),
                                {"--window-size=" + std::to_string(width) + ",1000", "--dump-dom"});
    EXPECT_EQ(run.ExitCode, 0) << run.Log;
    std::vector<std::string> lines;
    std::size_t at = run.Out.find("<pre id=\"measured\">");
    if (at == std::string::npos) {
      ADD_FAILURE() << "no measurement in the page: " << run.Log;
      return lines;
    }
    std::istringstream in(run.Out.substr(at + 19, run.Out.find("</pre>", at) - at - 19));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string browser, html;
  TempWorkDir dir;
};

double NumberAfter(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& line : lines)
    if (line.rfind(label, 0) == 0) return std::stod(line.substr(label.size()));
  ADD_FAILURE() << "no " << label;
  return 0.0;
}

TEST_F(ObserverBrowserPage, LabelsNeverOverlapNorRunOffAndANarrowWindowScrollsSideways) {
  for (int width : {1000, 400}) {
    SCOPED_TRACE(width);
    std::vector<std::string> lines = Measured(width);
    for (const std::string& line : lines)
      EXPECT_TRUE(line.find("overlap") == std::string::npos &&
                  line.find("outside") == std::string::npos)
          << line;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "page wider than window false"), lines.end());
    // Every column kept: 12, the visibility's 3 and the magnitude.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "table columns 16"), lines.end());
    // The timeline's names stay as large as the page's small print.
    EXPECT_GE(NumberAfter(lines, "timeline text height "), 9.0);
    if (width == 400) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), "table scrolls true"), lines.end());
    }
  }
  // The legend says what the lit flags mean.
  EXPECT_NE(html.find("Lit: <b>R</b>, <b>C</b> and <b>S</b>"), std::string::npos);
  // Each plot's track shows its direction.
  std::size_t plots = 0, arrows = 0;
  for (std::size_t at = 0; (at = html.find("<svg class=\"sky\"", at)) != std::string::npos; ++at)
    ++plots;
  for (std::size_t at = 0; (at = html.find("<path class=\"arrow\"", at)) != std::string::npos; ++at)
    ++arrows;
  EXPECT_GT(plots, 10u);
  EXPECT_EQ(arrows, plots);

  // The narrow layout as a picture (ZEN_SCREENSHOT_DIR keeps it).
  fs::path shot = dir.Path() / "narrow.png";
  BrowserRun run =
      RunBrowser(browser, dir.Path(), dir.Path() / "evening.html",
                 {"--window-size=400,1400", "--hide-scrollbars", "--screenshot=" + shot.string()});
  ASSERT_EQ(run.ExitCode, 0) << run.Log;
  Picture picture;
  ASSERT_TRUE(ReadPng(shot, picture));
  EXPECT_EQ(picture.Width, 400u);
  if (const char* keep = std::getenv("ZEN_SCREENSHOT_DIR"))
    fs::copy_file(shot, fs::path(keep) / "narrow.png", fs::copy_options::overwrite_existing);
}

TEST_F(ObserverBrowserPage, CompassLettersReadInTheDarkScheme) {
  // The frame and the first sky plot alone, at the page's top left, so the
  // letters' places are known: a 15rem (240 px) plot of 200 units, N 95
  // units above the centre, E 95 to its right.
  std::size_t frame = html.find("<svg class=\"frame\"");
  std::size_t skies = html.find("<div class=\"skies\">");
  std::size_t figureEnd = html.find("</figure>", skies);
  ASSERT_NE(figureEnd, std::string::npos);
  std::string head = html.substr(0, html.find("<body>") + 6);
  std::string page = head + html.substr(frame, html.find("</svg>", frame) + 6 - frame) +
                     html.substr(skies, figureEnd + 9 - skies) + "</div></body></html>";
  fs::path path = dir.Path() / "plot.html", shot = dir.Path() / "dark.png";
  WriteWholeFile(path, page);
  BrowserRun run =
      RunBrowser(browser, dir.Path(), path,
                 {"--window-size=400,400", "--hide-scrollbars", "--force-dark-mode",
                  "--blink-settings=preferredColorScheme=0", "--screenshot=" + shot.string()});
  ASSERT_EQ(run.ExitCode, 0) << run.Log;
  Picture picture;
  ASSERT_TRUE(ReadPng(shot, picture));
  if (const char* keep = std::getenv("ZEN_SCREENSHOT_DIR"))
    fs::copy_file(shot, fs::path(keep) / "dark.png", fs::copy_options::overwrite_existing);
  EXPECT_LT(Luminance(picture, 2, 2), 60.0);  // the dark background
  // The brightest pixel about each letter's place: light text on the dark page.
  const double scale = 240.0 / 200.0, left = 16.0, top = 16.0;
  const struct {
    const char* Letter;
    double X, Y;
  } letters[] = {{"N", 0, -95}, {"E", 95, 0}, {"S", 0, 95}, {"W", -95, 0}};
  for (const auto& l : letters) {
    double cx = left + (l.X + 100.0) * scale, cy = top + (l.Y + 100.0) * scale;
    double brightest = 0.0;
    // Four pixels either way: the letter's core, clear of the horizon's
    // light circle six pixels further in.
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx)
        brightest = std::max(brightest, Luminance(picture, static_cast<std::size_t>(cx + dx),
                                                  static_cast<std::size_t>(cy + dy)));
    EXPECT_GT(brightest, 150.0) << l.Letter;
  }
}

}  // namespace
