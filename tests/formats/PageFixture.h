#pragma once
// Hand-built schedules for the page tests, with a synthetic sky: each pass
// follows a great circle through its highest point, so the track source and
// the pass's rise, closest approach and set agree exactly. Also a small
// wrapper over libxml2's HTML parser for reading pages back.
#include <libxml/HTMLparser.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/Html.h"

// One synthetic pass: the satellite moves at an even angular rate along a
// great circle from the mask up to its highest point (at closestFraction of
// the pass) and down again to the mask.
struct SyntheticPass {
  std::size_t Site = 0;
  std::size_t ElementSet = 0;
  double Rise = 0.0;          // Julian date
  double Set = 0.0;           // Julian date
  double Closest = 0.0;       // Julian date
  double TopAzimuth = 0.0;    // radians
  double TopElevation = 0.0;  // radians
  double Mask = 0.0;          // radians
};

// Direction of a synthetic pass at a Julian date inside it.
void SyntheticDirection(const SyntheticPass& pass, double julianDate, double& azimuth,
                        double& elevation);

struct PageFixture {
  ScheduleRequest Request;
  std::vector<SiteSchedule> Schedules;
  std::vector<SyntheticPass> Passes;

  // Window and conditions: degrees, minutes and calendar texts as a user
  // gives them.
  PageFixture(double windowStart, double windowHours, double minimumElevationDeg, double maskDeg,
              bool visibility);
  std::size_t AddSite(std::string_view name, std::string_view latitudeText,
                      std::string_view longitudeText, double latitudeDeg, double longitudeEastDeg,
                      int heightMetres);
  std::size_t AddSet(std::string_view name, std::string_view catalogue, std::string_view epochField,
                     std::string_view sourceFile);
  // A pass of set at site, appended to that site's schedule. With a visible
  // span (fractions of the pass, from and to), the pass is marked visible.
  const SyntheticPass& AddPass(std::size_t site, std::size_t set, double rise, double minutes,
                               double topAzimuthDeg, double topElevationDeg,
                               double closestFraction = 0.5, double visibleFrom = -1.0,
                               double visibleTo = -1.0);
  void AddMessage(std::size_t site, std::string_view message);

  TrackSource Track() const;
  std::string Page() const;
  std::size_t PassCount() const { return Passes.size(); }
};

// Two sites over a December night: passes high and low, east and west, one
// across the north, one long, one visible, a hostile satellite name and a
// site name in code page 437.
PageFixture NightFixture(bool visibility);

// The page parsed by libxml2's HTML parser, queried with XPath.
class ParsedPage {
 public:
  explicit ParsedPage(const std::string& html);
  ~ParsedPage();
  ParsedPage(const ParsedPage&) = delete;
  ParsedPage& operator=(const ParsedPage&) = delete;

  bool Ok() const { return doc_ != nullptr; }
  std::vector<xmlNodePtr> Select(const std::string& xpath, xmlNodePtr context = nullptr) const;

 private:
  htmlDocPtr doc_ = nullptr;
};

std::string AttributeOf(xmlNodePtr node, const char* name);
std::string TextOf(xmlNodePtr node);

struct PlotXY {
  double X = 0.0, Y = 0.0;
};
// The points of a polyline's points attribute.
std::vector<PlotXY> PointsOf(const std::string& points);
// Azimuth (degrees, 0..360) and elevation (degrees) of a sky-plot point.
void PlotDirection(const PlotXY& p, double& azimuthDeg, double& elevationDeg);

// Degrees between two azimuths (degrees), 0..180.
double AzimuthDifference(double a, double b);

// Everything in a page that points outside it: texts that name another host
// or load something (a scheme, url(), @import, src ...) and links not to an
// element of the page itself. Empty for a page that stands alone.
std::vector<std::string> OutsideReferences(const std::string& html, const ParsedPage& page);

// zenplan --batch over the bundled sample data (every site, the three
// element files, 2026-12-24 from midnight for a day, mask 5) with more
// options; an --output FILE is written in directory. The exit code;
// standard error in error.
int RunOnSample(const std::filesystem::path& directory, const std::vector<std::string>& more,
                std::string& error);
