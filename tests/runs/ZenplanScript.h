#pragma once
// The keys that take zenplan from its start to a schedule: the observer
// file, no update, the satellite file, the marks, the window and the
// observing conditions. Each test names only what it does differently.
#include <string>
#include <vector>

#include "tests/PtyRunner.h"

struct ZenplanScript {
  std::string ObserverSelected = "SITES.OBS selected";  // "" = not waited for
  std::string SatelliteFile = "SUNSYNC.TLE";            // shown in the picker before Enter
  std::string SatellitesSelected = "LOW.TLE selected";  // "" = not waited for
  std::string Marks;                                    // keys on the selection screen
  std::string Marked;  // shown when the marks are in ("" = not waited for)
  std::string Start = "220000dec2026", Finish = "220600dec2026";
  std::string Conditions = "\r\r\r";  // minimum elevation, mask angle, duration
};

inline std::vector<PtyStep> StepsToSchedule(const ZenplanScript& script) {
  std::vector<PtyStep> steps = {{"<Press any key to continue>", " "},
                                {"<Cursor keys to position, CR to select>", "\r"}};
  if (!script.ObserverSelected.empty()) steps.push_back({script.ObserverSelected, ""});
  steps.push_back({"Update satellite databases? ", "N"});
  steps.push_back({script.SatelliteFile, "\r"});
  if (!script.SatellitesSelected.empty()) steps.push_back({script.SatellitesSelected, ""});
  steps.push_back({"[ESC]=Exit>", script.Marks});
  steps.push_back({script.Marked, "\x1b"});
  steps.push_back({"Specify time interval of interest", script.Start + "\r"});
  steps.push_back({"Finish:", script.Finish + "\r"});
  steps.push_back({"Specify observing conditions", script.Conditions});
  return steps;
}
