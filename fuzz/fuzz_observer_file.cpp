// Arbitrary bytes as an observer database: every line read as a site the
// way the site loop reads them, with the site header written to screen and
// report file, and the site values checked against the line's fields.
#include <cmath>

#include "elements/TwoLineColumns.h"
#include "fuzz/FuzzSupport.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "scheduler/ObserverDatabase.h"
#include "scheduler/ScheduleState.h"

namespace {

// The largest value the degree, minute and second fields can add up to.
constexpr double LargestDegrees = 32767.0 + 32767.0 / 60.0 + 32767.0 / 3600.0;

void CheckSite() {
  FUZZ_CHECK(Site.SiteName.Size() <= 20, "site name too long");
  FUZZ_CHECK(Site.SiteLatitudeText.Size() <= 10, "latitude text too long");
  FUZZ_CHECK(Site.SiteLongitudeText.Size() <= 11, "longitude text too long");
  FUZZ_CHECK(std::isfinite(Site.SiteLatitude), "latitude not finite");
  FUZZ_CHECK(std::fabs(Site.SiteLatitude) <= DegreesToRadians(LargestDegrees),
             "latitude too large");
  const SiteValues& g = SiteGeometry;
  FUZZ_CHECK(std::isfinite(g.SiteLongitude), "longitude not finite");
  FUZZ_CHECK(std::fabs(g.SiteLongitude) <= DegreesToRadians(360.0 + LargestDegrees),
             "longitude too large");
  FUZZ_CHECK(g.SiteHeight == Site.SiteHeightMetres * 0.001, "height not the metres field");
  FUZZ_CHECK(g.SiteLatitudeSine == std::sin(Site.SiteLatitude), "latitude sine");
  FUZZ_CHECK(g.SiteLatitudeCosine == std::cos(Site.SiteLatitude), "latitude cosine");

  // The site seen from a satellite in a plain low orbit.
  Vector4 site, satellite, velocity;
  PropagateSGP(LoadedElements, LoadedElements.EpochJulian + 0.1, satellite, velocity);
  ObserverPosition(LoadedElements, SiteGeometry, LoadedElements.EpochJulian + 0.1, site);
  FUZZ_CHECK(std::isfinite(site.magnitude), "site position not finite");
  double azimuth, elevation, range;
  LookAngles(SiteGeometry, satellite, site, azimuth, elevation, range);
  FUZZ_CHECK(std::isfinite(elevation) && std::isfinite(azimuth), "look angles not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::StartInput();
  ResetScheduleState();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzzsupport::WriteFileBytes("SITES.OBS", bytes);

  LoadedElements =
      ReadElementLines("1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87",
                       "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  1058");
  Window.StartTimeText = "22/1400 Dec 2026";
  Window.StopTimeText = "23/1400 Dec 2026";
  Config.ReportToFile = true;
  CreateText(ReportFile, "SCHEDULE.OUT");
  OpenText(ObserverFile, "SITES.OBS");

  // The loop of a run, less the pass search: the first line is always read.
  int sites = 0;
  do {
    if (ReadNextSite()) {
      CheckSite();
      WriteFileText(ReportFile, "\f");
    }
    ++sites;
    FUZZ_CHECK(static_cast<std::size_t>(sites) <= size + 1, "more lines than bytes");
  } while (!TextEof(ObserverFile));
  CloseText(ReportFile);
  CloseText(ObserverFile);

  // One line straight through the line rules, whatever it holds.
  SetSiteFromLine(bytes.substr(0, 200));
  CheckSite();
  return 0;
}
