#pragma once
// zenplan's command line parsed into a plain record: what to run and, for
// --batch, every choice the screens would otherwise ask for. Nothing here
// reads a file or the clock.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "search/Schedule.h"

enum class OutputFormat { Report, Text, Csv, Json, Html, Calendar };

// A site given on the command line: "NAME,LAT,LON[,HEIGHT]", decimal
// degrees north and east, metres.
struct CommandLineSite {
  std::string Name;  // UTF-8 as typed
  double LatitudeDegrees = 0.0;
  double LongitudeDegrees = 0.0;
  double HeightMetres = 0.0;
};

struct BatchOptions {
  std::string SitesFile;                  // empty: only the --site ones
  std::vector<CommandLineSite> Sites;     // --site, after the file's, in the order given
  std::vector<std::string> ElementFiles;  // files or http(s) URLs, in the order given
  std::vector<std::string> Select;        // catalogue numbers or names; empty: every entry
  std::string StartText, StopText;        // as given; empty: the default
  int MinimumElevationDegrees = 10;
  int MaskDegrees = 0;
  int MinimumDurationMinutes = 0;
  bool ListElementSets = false;
  OutputFormat Format = OutputFormat::Text;
  std::string OutputFile;  // empty: standard output
  int Jobs = 0;            // 0: every core
  OrbitModel Model = OrbitModel::Sgp4;
  bool ModelGiven = false;        // --model was given: it decides, whatever the inputs
  bool Visible = false;           // add the visibility of each pass
  bool VisibleOnly = false;       // keep only passes with a visible span
  double TwilightDegrees = -6.0;  // Sun elevation that ends twilight
  std::string CacheDirectory;     // fetched element sets; empty: the user's cache
  bool Refresh = false;           // ask the element service even within the interval
  std::string TimeZone;           // --tz: an IANA name or "local"; empty: UTC
  double MaximumAgeDays = 14.0;   // element sets older (or newer) than this are warned of
  std::string MagnitudesFile;     // standard magnitudes by catalogue number; empty: none
  bool MaximumMagnitudeGiven = false;
  double MaximumMagnitude = 0.0;  // keep only passes at least this bright

  // A ground station's additions.
  double FrequencyMHz = 0.0;      // downlink for the Doppler fields and the rig; 0: none
  double TrackStepSeconds = 0.0;  // each JSON pass gets its track at this step; 0: none
  bool Plan = false;              // keep the passes one antenna can take
  double SlewAzimuth = 6.0;       // degrees a second
  double SlewElevation = 6.0;
  double TurnaroundSeconds = 0.0;
  // --priority SELECT=WEIGHT, in the order given: the item and thousandths
  // of the weight.
  std::vector<std::pair<std::string, std::int64_t>> Priorities;
  double RotatorLow = 0.0, RotatorHigh = 360.0;  // azimuths the rotator can be told
  // Live tracking (--track).
  std::string TrackSelect;    // the satellite
  int Passes = 1;             // passes to track before ending
  std::string UntilText;      // stop at this time; empty: after the passes
  std::string Rotctld;        // HOST:PORT of the rotator daemon; empty: none
  std::string Rigctld;        // HOST:PORT of the rig daemon; empty: none
  double LeadSeconds = 60.0;  // the turn to the rise this long before it
  double RotatorStepDegrees = 1.0;
  bool Park = false;  // turn to the park position after each pass
  double ParkAzimuth = 0.0, ParkElevation = 0.0;
};

enum class CommandKind { Screens, Help, Version, Batch, Init, Track, UsageError };

struct Command {
  CommandKind Kind = CommandKind::Screens;
  BatchOptions Batch;
  std::string Error;          // UsageError: the option and what is wrong with it
  std::string InitDirectory;  // Init: the directory to make
};

// argv as main receives it (argv[0] the program name).
Command ParseZenplanArguments(int argc, char* const* argv);
std::string ZenplanUsage();
std::string ZenplanVersion();
// The one line a usage error ends with on standard error.
std::string UsageErrorLine(const std::string& error);
