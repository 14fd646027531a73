// zenplan --track through the real binary against Hamlib's own daemons: the
// dummy rotator (rotctld -m 1) and the dummy rig (rigctld -m 1), each
// started here on a free port and stopped after. The run's clock goes 60
// times as fast (ZEN_TRACK_SPEED), so a pass of LAGEOS 1 over Mount Wilson
// (about 55 minutes, crossing north from 51 to 298 degrees of azimuth, 27
// degrees high) takes about a minute. The dummy rotator turns both axes at
// 6 degrees a second of real time, faster than this pass moves at that
// speed (under 3 degrees a second), so it can keep up; each test waits on
// the program's lines or the daemons' state, never on a fixed delay.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const std::string Fixtures = std::string(ZEN_FIXTURES_DIR) + "/station/";

// The rotator is within this of the predicted direction throughout the pass:
// one rotator step (1 degree) behind at most, and the half degree the dummy
// turns while a line is made.
constexpr double RotatorToleranceDegrees = 1.5;
// The rig's frequency, whole hertz, against the downlink shifted by the
// Doppler of the same line.
constexpr double RigToleranceHz = 10.0;
constexpr double DownlinkHz = 437.0e6;

int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(s);
  return ntohs(address.sin_port);
}

// A connection of the test's own to a daemon, to read its state.
class Client {
 public:
  bool Open(int port) {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
    Close();
    return false;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pending_.clear();
  }
  ~Client() { Close(); }
  // The reply lines of one command.
  std::vector<std::string> Ask(const std::string& command, int lines) {
    std::string bytes = command + "\n";
    std::vector<std::string> reply;
    if (fd_ < 0 || ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) return reply;
    while (static_cast<int>(reply.size()) < lines) {
      std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        reply.push_back(pending_.substr(0, end));
        pending_.erase(0, end + 1);
        continue;
      }
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 5000) <= 0) break;
      char buffer[256];
      ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
    return reply;
  }

 private:
  int fd_ = -1;
  std::string pending_;
};

// One of Hamlib's daemons with its dummy model, on a port of its own.
class HamlibDaemon {
 public:
  HamlibDaemon(std::string program, int port) : program_(std::move(program)), port_(port) {}
  ~HamlibDaemon() {
    Stop();
    if (!::testing::Test::HasFailure())
      for (const std::string& log : logs_) ::unlink(log.c_str());
  }
  // Started, and answering connections. Its own messages go to a log
  // file of the test's, kept on a failure for a look.
  bool Start() {
    std::string log = std::string(::testing::TempDir()) + "/" + program_ + "-XXXXXX";
    int logFd = ::mkstemp(log.data());
    pid_ = ::fork();
    if (pid_ == 0) {
      int input = ::open("/dev/null", O_RDONLY);
      ::dup2(input, 0);
      ::dup2(logFd, 1);
      ::dup2(logFd, 2);
      std::string port = std::to_string(port_);
      ::execlp(program_.c_str(), program_.c_str(), "-m", "1", "-T", "127.0.0.1", "-t", port.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (logFd >= 0) ::close(logFd);
    logs_.push_back(log);
    auto deadline = Clock::now() + std::chrono::seconds(10);
    Client probe;
    while (Clock::now() < deadline) {
      if (probe.Open(port_)) return true;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      ::poll(nullptr, 0, 20);  // until the daemon listens
    }
    return false;
  }
  // The dummies do not end on SIGTERM while a client is connected.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int Port() const { return port_; }

 private:
  std::string program_;
  std::vector<std::string> logs_;
  int port_;
  pid_t pid_ = -1;
};

// The real zenplan with its output read line by line as it comes.
class LiveRun {
 public:
  explicit LiveRun(const std::vector<std::string>& arguments, const char* speed = "60") {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::setenv("ZEN_TRACK_SPEED", speed, 1);
      for (int s : {SIGINT, SIGTERM, SIGPIPE}) ::signal(s, SIG_DFL);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(ZENPLAN_BINARY));
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    fds_[0] = out[0];
    fds_[1] = err[0];
  }
  ~LiveRun() {
    if (pid_ > 0 && exit_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }

  // Reads until a new line of standard output (onOut) or error (onErr)
  // satisfies the wait, the program ends, or the time is up.
  bool WaitFor(const std::function<bool(const std::string&)>& onOut,
               const std::function<bool(const std::string&)>& onErr, int seconds) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      for (int stream = 0; stream < 2; ++stream)
        while (!complete_[stream].empty()) {
          std::string line = complete_[stream].front();
          complete_[stream].erase(complete_[stream].begin());
          (stream == 0 ? Out : Err).push_back(line);
          const auto& check = stream == 0 ? onOut : onErr;
          if (check && check(line)) return true;
        }
      if (fds_[0] < 0 && fds_[1] < 0) return false;
      pollfd entries[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
      if (::poll(entries, 2, 200) <= 0) continue;
      for (int stream = 0; stream < 2; ++stream) {
        if (fds_[stream] < 0 || !(entries[stream].revents & (POLLIN | POLLHUP))) continue;
        char buffer[8192];
        ssize_t got = ::read(fds_[stream], buffer, sizeof buffer);
        if (got <= 0) {
          ::close(fds_[stream]);
          fds_[stream] = -1;
          continue;
        }
        partial_[stream].append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = partial_[stream].find('\n')) != std::string::npos;) {
          complete_[stream].push_back(partial_[stream].substr(0, end));
          partial_[stream].erase(0, end + 1);
        }
      }
    }
    return false;
  }
  // Reads to the end and gives the exit code (128 + signal).
  int Finish(int seconds) {
    WaitFor({}, {}, seconds);
    int status = 0;
    if (fds_[0] >= 0 || fds_[1] >= 0) ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exit_;
  }
  void Signal(int signalNumber) { ::kill(pid_, signalNumber); }

  std::vector<std::string> Out, Err;

 private:
  pid_t pid_ = -1;
  int exit_ = -1;
  int fds_[2] = {-1, -1};
  std::string partial_[2];
  std::vector<std::string> complete_[2];
};

// One line of the pass: time, azimuth, elevation, range, range rate,
// Doppler, then the rotator's and the rig's readings ("-" while away).
struct PassLine {
  std::string Time;
  double Azimuth = 0, Elevation = 0, RangeKm = 0, RateKmS = 0, DopplerHz = 0;
  bool HasRotator = false, HasRig = false;
  double RotatorAzimuth = 0, RotatorElevation = 0, RigHz = 0;
};

bool IsPassLine(const std::string& line) {
  return !line.empty() && line[0] >= '0' && line[0] <= '9';
}

PassLine ReadPassLine(const std::string& line) {
  std::istringstream in(line);
  PassLine p;
  std::string rotatorAzimuth, rotatorElevation, rig;
  in >> p.Time >> p.Azimuth >> p.Elevation >> p.RangeKm >> p.RateKmS >> p.DopplerHz >>
      rotatorAzimuth >> rotatorElevation >> rig;
  p.HasRotator = rotatorAzimuth != "-" && !rotatorAzimuth.empty();
  if (p.HasRotator) {
    p.RotatorAzimuth = std::stod(rotatorAzimuth);
    p.RotatorElevation = std::stod(rotatorElevation);
  }
  p.HasRig = rig != "-" && !rig.empty();
  if (p.HasRig) p.RigHz = std::stod(rig);
  return p;
}

double AzimuthOff(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

bool Contains(const std::string& line, const std::string& part) {
  return line.find(part) != std::string::npos;
}

// The time the program writes after `label` in a line ("set 2026-12-24T06:26:32.208Z").
std::string TimeAfter(const std::string& line, const std::string& label) {
  std::size_t at = line.find(label);
  return at == std::string::npos ? std::string() : line.substr(at + label.size(), 24);
}

// Seconds since 1970 of such a time; NaN when it is not one.
double UnixSeconds(const std::string& iso) {
  std::tm t{};
  double second = 0.0;
  if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%lfZ", &t.tm_year, &t.tm_mon, &t.tm_mday,
                  &t.tm_hour, &t.tm_min, &second) != 6)
    return std::nan("");
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return static_cast<double>(::timegm(&t)) + second;
}

std::vector<std::string> TrackArguments(int rotatorPort, int rigPort) {
  return {"--track",         "08820",
          "--sites",         Fixtures + "WILSON.OBS",
          "--elements",      Fixtures + "LAGEOS.TLE",
          "--model",         "sgp4",
          "--start",         "2026-12-24T05:10",
          "--rotctld",       "127.0.0.1:" + std::to_string(rotatorPort),
          "--rigctld",       "127.0.0.1:" + std::to_string(rigPort),
          "--frequency",     "437",
          "--lead",          "900",
          "--rotator-range", "-180:180",
          "--park",          "-45,20"};
}

}  // namespace

// The whole pass: the lead turn before the rise, the rotator on the
// satellite throughout, north crossed inside -180:180 without a swing, the
// rig on the Doppler, the rig's daemon stopped and started again mid-pass,
// and the park after the set.
TEST(TrackRunTest, PassFollowedByTheDummyRotatorAndRig) {
  HamlibDaemon rotator("rotctld", FreePort());
  HamlibDaemon rig("rigctld", FreePort());
  ASSERT_TRUE(rotator.Start());
  ASSERT_TRUE(rig.Start());
  LiveRun run(TrackArguments(rotator.Port(), rig.Port()));

  ASSERT_TRUE(
      run.WaitFor([](const std::string& l) { return Contains(l, "Turning to the rise"); }, {}, 60));
  ASSERT_TRUE(run.WaitFor([](const std::string& l) { return IsPassLine(l); }, {}, 60));
  // Mid-pass (05:50, 18 minutes after the rise) the rig's daemon goes away.
  ASSERT_TRUE(run.WaitFor(
      [](const std::string& l) { return IsPassLine(l) && l >= "2026-12-24T05:50"; }, {}, 60));
  rig.Stop();
  ASSERT_TRUE(run.WaitFor(
      {}, [](const std::string& l) { return Contains(l, "rigctld"); }, 30));
  EXPECT_TRUE(Contains(run.Err.back(), "trying again every 5 s")) << run.Err.back();
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(run.WaitFor(
      {}, [](const std::string& l) { return Contains(l, "connected again"); }, 30));
  ASSERT_TRUE(run.WaitFor([](const std::string& l) { return Contains(l, "Parked at"); }, {}, 120));
  EXPECT_EQ(run.Finish(30), 0);

  // An ordinary pass is told and ended at its own rise and set.
  ASSERT_FALSE(run.Out.empty());
  const std::string& told = run.Out.front();
  EXPECT_TRUE(Contains(told, ": rise 2026-12-24T05:3")) << told;
  EXPECT_FALSE(Contains(told, "before") || Contains(told, "after")) << told;
  EXPECT_NE(std::find(run.Out.begin(), run.Out.end(), "Pass ended at " + TimeAfter(told, "set ")),
            run.Out.end());

  // The lead turn comes before the first line of the pass.
  std::size_t turn = 0, first = 0;
  while (turn < run.Out.size() && !Contains(run.Out[turn], "Turning to the rise")) ++turn;
  while (first < run.Out.size() && !IsPassLine(run.Out[first])) ++first;
  ASSERT_LT(turn, first);

  std::vector<PassLine> lines;
  for (const std::string& line : run.Out)
    if (IsPassLine(line)) lines.push_back(ReadPassLine(line));
  ASSERT_GT(lines.size(), 300u);
  int rigLines = 0, rigAfterRestart = 0, rigAway = 0;
  bool restarted = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const PassLine& p = lines[k];
    SCOPED_TRACE(p.Time);
    // Told before the rise, the rotator is on the satellite from the first line on.
    ASSERT_TRUE(p.HasRotator);
    EXPECT_LE(AzimuthOff(p.RotatorAzimuth, p.Azimuth), RotatorToleranceDegrees);
    EXPECT_LE(std::fabs(p.RotatorElevation - std::max(0.0, p.Elevation)), RotatorToleranceDegrees);
    // Inside the span, and no swing round: north is crossed, not the stop at south.
    EXPECT_GE(p.RotatorAzimuth, -180.0);
    EXPECT_LE(p.RotatorAzimuth, 180.0);
    if (k > 0) {
      EXPECT_LT(std::fabs(p.RotatorAzimuth - lines[k - 1].RotatorAzimuth), 10.0);
    }
    if (p.HasRig) {
      EXPECT_LE(std::fabs(p.RigHz - (DownlinkHz + p.DopplerHz)), RigToleranceHz);
      ++rigLines;
      if (restarted) ++rigAfterRestart;
    } else {
      ++rigAway;
      restarted = true;
    }
  }
  EXPECT_GT(lines.front().RotatorAzimuth, 40.0);
  EXPECT_LT(lines.back().RotatorAzimuth, -55.0);
  EXPECT_GT(rigAway, 0);
  EXPECT_GT(rigAfterRestart, 100);
  EXPECT_GT(rigLines, 300);

  // After the set the rotator turns to the park position.
  Client own;
  ASSERT_TRUE(own.Open(rotator.Port()));
  auto deadline = Clock::now() + std::chrono::seconds(60);
  double azimuth = 0, elevation = 0;
  while (Clock::now() < deadline) {
    std::vector<std::string> reply = own.Ask("p", 2);
    ASSERT_EQ(reply.size(), 2u);
    azimuth = std::stod(reply[0]);
    elevation = std::stod(reply[1]);
    if (std::fabs(azimuth + 45.0) < 0.5 && std::fabs(elevation - 20.0) < 0.5) break;
    ::poll(nullptr, 0, 50);  // the dummy turns at 6 degrees a second
  }
  EXPECT_NEAR(azimuth, -45.0, 0.5);
  EXPECT_NEAR(elevation, 20.0, 0.5);
}

// Ctrl-C in the countdown, with the rotator's daemon not there (a refused
// connection: one line, the countdown goes on), and SIGTERM in mid-pass:
// each ends the run at once with 128 + the signal, nothing more sent.
TEST(TrackRunTest, SignalsEndTheRun) {
  struct Case {
    int Signal;
    bool InPass;
    int Exit;
  };
  for (const Case& c : {Case{SIGINT, false, 130}, Case{SIGTERM, true, 143}}) {
    SCOPED_TRACE(c.Signal);
    HamlibDaemon rig("rigctld", FreePort());
    ASSERT_TRUE(rig.Start());
    int absent = FreePort();
    LiveRun run(TrackArguments(absent, rig.Port()));
    ASSERT_TRUE(run.WaitFor(
        {}, [](const std::string& l) { return Contains(l, "rotctld"); }, 30));
    EXPECT_TRUE(Contains(run.Err.back(), "trying again every 5 s")) << run.Err.back();
    if (c.InPass)
      ASSERT_TRUE(run.WaitFor([](const std::string& l) { return IsPassLine(l); }, {}, 60));
    else
      ASSERT_TRUE(
          run.WaitFor([](const std::string& l) { return Contains(l, "Rises in"); }, {}, 30));
    run.Signal(c.Signal);
    EXPECT_EQ(run.Finish(30), c.Exit);
    for (const std::string& line : run.Out) EXPECT_FALSE(Contains(line, "Pass ended")) << line;
    // The refused connection is one line, however many attempts followed.
    int rotatorLines = 0;
    for (const std::string& line : run.Err) rotatorLines += Contains(line, "rotctld") ? 1 : 0;
    EXPECT_EQ(rotatorLines, 1);
  }
}

namespace {

// Sets above a site for longer than the program searches at a time (two
// days): a geostationary one over a site under it (all the time at 62
// degrees), and one drifting round the Earth a revolution in 12.5 days,
// up over the site for five and a half (27 Dec 00:41 to 1 Jan 13:22).
const std::string MaunaKea = "Mauna Kea,19.8206,-155.4681,4205";
constexpr const char* FastSpeed = "50000";

std::vector<std::string> LongPassArguments(const std::string& select, const std::string& start,
                                           const std::vector<std::string>& more) {
  std::vector<std::string> arguments = {
      "--track", select, "--site",  MaunaKea, "--elements", Fixtures + "GEOSYNC.TLE",
      "--model", "sgp4", "--start", start};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

std::vector<PassLine> PassLines(const std::vector<std::string>& out) {
  std::vector<PassLine> lines;
  for (const std::string& line : out)
    if (IsPassLine(line)) lines.push_back(ReadPassLine(line));
  return lines;
}

}  // namespace

// Two days and three hours of a geostationary pass, across the edge of the
// search's first chunk: one pass, its lines to the end of the window, no
// "Pass ended", no park; the end line says the window ended, and the
// rotator is left on the satellite.
TEST(TrackRunTest, GeostationarySetTrackedToTheEndOfTheWindow) {
  HamlibDaemon rotator("rotctld", FreePort());
  ASSERT_TRUE(rotator.Start());
  LiveRun run(LongPassArguments("90006", "2026-12-24T00:00",
                                {"--until", "2026-12-26T03:00", "--rotctld",
                                 "127.0.0.1:" + std::to_string(rotator.Port()), "--rotator-range",
                                 "-180:180", "--park", "-45,20", "--frequency", "437"}),
              FastSpeed);
  EXPECT_EQ(run.Finish(120), 0);
  ASSERT_FALSE(run.Out.empty());
  EXPECT_EQ(run.Out.back(),
            "Tracking window ended at 2026-12-26T03:00:00.000Z with GEO WEST still up");
  int told = 0;
  for (const std::string& line : run.Out) {
    EXPECT_FALSE(Contains(line, "Pass ended") || Contains(line, "Parked")) << line;
    if (Contains(line, "Next pass")) {
      ++told;
      EXPECT_TRUE(Contains(line, ": rise before 2026-12-24T00:00:")) << line;
      EXPECT_TRUE(Contains(line, ", set after 2026-12-26T03:00:00.000Z")) << line;
    }
  }
  EXPECT_EQ(told, 1);
  std::vector<PassLine> lines = PassLines(run.Out);
  ASSERT_GT(lines.size(), 100u);
  for (std::size_t k = 1; k < lines.size(); ++k) ASSERT_LT(lines[k - 1].Time, lines[k].Time);
  EXPECT_LT(lines.front().Time, "2026-12-24T00:01");
  // Past the chunk's edge (26 Dec 00:00) to near the end; the clock runs
  // 50000 times as fast, so the last line may be a little short of it.
  EXPECT_GT(lines.back().Time, "2026-12-26T01:00");
  for (const PassLine& p : lines) EXPECT_NEAR(p.Elevation, 62.0, 0.5) << p.Time;

  // The dummy turns 6 degrees a second: it ends on the satellite, not parked.
  const double azimuth = lines.back().Azimuth - 360.0, elevation = lines.back().Elevation;
  Client own;
  ASSERT_TRUE(own.Open(rotator.Port()));
  auto deadline = Clock::now() + std::chrono::seconds(60);
  std::vector<std::string> reply;
  while (Clock::now() < deadline) {
    reply = own.Ask("p", 2);
    ASSERT_EQ(reply.size(), 2u);
    if (std::fabs(std::stod(reply[0]) - azimuth) < 0.5 &&
        std::fabs(std::stod(reply[1]) - elevation) < 0.5)
      break;
    ::poll(nullptr, 0, 50);
  }
  EXPECT_NEAR(std::stod(reply[0]), azimuth, 0.5);
  EXPECT_NEAR(std::stod(reply[1]), elevation, 0.5);
}

// A drifting set up for five and a half days: told as one pass with its own
// rise, top and set (those of a schedule over the whole pass) by a run
// started before it rises; and, started four days into it, taken at once, its rise before
// the start and its own set, tracked to the end of the window.
TEST(TrackRunTest, PassLongerThanTheSearchChunkTakenWhole) {
  LiveRun batch({"--batch", "--site", MaunaKea, "--elements", Fixtures + "GEOSYNC.TLE", "--model",
                 "sgp4", "--start", "2026-12-26T00:00", "--stop", "2027-01-03T00:00", "--format",
                 "csv"});
  EXPECT_EQ(batch.Finish(60), 0);
  std::vector<std::string> row;
  for (const std::string& line : batch.Out)
    if (Contains(line, ",90008,DRIFTING,2026-12-27")) {
      std::stringstream fields(line);
      for (std::string field; std::getline(fields, field, ',');) row.push_back(field);
    }
  ASSERT_GT(row.size(), 11u);
  const std::string rise = row[3], highest = row[8], set = row[9];

  // From a day before the rise; and from half a day before with a minimum
  // elevation the pass reaches only in the search's second chunk, where it
  // is up from the chunk's start to its end.
  for (const char* start : {"2026-12-26T00:00", "2026-12-26T12:00"}) {
    SCOPED_TRACE(start);
    const bool high = std::string(start) == "2026-12-26T12:00";
    LiveRun run(LongPassArguments("90008", start, {"--min-elevation", high ? "50" : "10"}),
                FastSpeed);
    ASSERT_TRUE(run.WaitFor([](const std::string& l) { return Contains(l, "Next pass"); }, {}, 60));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Finish(30), 143);
    const std::string& told = run.Out.front();
    EXPECT_NEAR(UnixSeconds(TimeAfter(told, ": rise ")), UnixSeconds(rise), 1.0) << told;
    EXPECT_NEAR(UnixSeconds(TimeAfter(told, ", set ")), UnixSeconds(set), 1.0) << told;
    EXPECT_NEAR(std::stod(TimeAfter(told, "highest ")), std::stod(highest), 0.06) << told;
  }
  {
    LiveRun run(LongPassArguments("90008", "2026-12-31T12:00", {"--until", "2026-12-31T15:00"}),
                FastSpeed);
    EXPECT_EQ(run.Finish(60), 0);
    ASSERT_GT(run.Out.size(), 3u);
    const std::string& told = run.Out.front();
    EXPECT_TRUE(Contains(told, ": rise before 2026-12-31T12:00:")) << told;
    EXPECT_NEAR(UnixSeconds(TimeAfter(told, ", set ")), UnixSeconds(set), 1.0) << told;
    EXPECT_TRUE(IsPassLine(run.Out[2])) << run.Out[2];
    EXPECT_LT(run.Out[2], "2026-12-31T12:01");
    EXPECT_EQ(run.Out.back(),
              "Tracking window ended at 2026-12-31T15:00:00.000Z with DRIFTING still up");
    for (const std::string& line : run.Out) EXPECT_FALSE(Contains(line, "Pass ended")) << line;
  }
}
