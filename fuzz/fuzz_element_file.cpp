// Arbitrary bytes as an element file: the line reader and the catalogue
// loader, then every entry loaded prepared and propagated at a few times,
// with the elevation seen from a fixed site.
#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "scheduler/Catalogue.h"
#include "scheduler/ScheduleState.h"

namespace {

// Minutes from the epoch, and two fixed dates far from any epoch.
constexpr double OffsetsDays[] = {0.0, -0.5, 0.25, 1.0, 30.0, -365.0};
constexpr double FixedDates[] = {2461396.5, 2447892.5};

template <std::size_t N>
void CheckText(const FixedText<N>& text) {
  FUZZ_CHECK(text.Size() <= N, "text longer than its capacity");
  FUZZ_CHECK(text.CStr()[text.Size()] == '\0', "text not terminated");
  for (std::size_t i = 0; i < text.Size(); ++i)
    FUZZ_CHECK(text[i] != '\r' && text[i] != '\n' && text[i] != '\x1a', "line end kept in a line");
}

void LookAtDate(double julianDate) {
  Vector4 satellite, velocity, site;
  PropagateSGP(LoadedElements, julianDate, satellite, velocity);
  ObserverPosition(LoadedElements, SiteGeometry, julianDate, site);
  double azimuth, elevation, range;
  LookAngles(SiteGeometry, satellite, site, azimuth, elevation, range);
  FUZZ_CHECK(!(elevation > HalfPi) && !(elevation < -HalfPi), "elevation beyond the zenith");
  FUZZ_CHECK(!(azimuth < 0.0) && !(azimuth > 2.0 * Pi), "azimuth outside a turn");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::StartInput();
  ResetScheduleState();
  fuzzsupport::WriteFileBytes("ELEMENTS.TLE",
                              std::string_view(reinterpret_cast<const char*>(data), size));

  TextFile file;
  OpenText(file, "ELEMENTS.TLE");
  ReadCatalogueEntries(file);
  CloseText(file);

  const SatelliteCatalogue& c = Catalogue;
  FUZZ_CHECK(c.CatalogueCount >= 0 && c.CatalogueCount <= CatalogueCapacity, "count out of range");
  FUZZ_CHECK(c.SelectedCount == 0, "marks after loading");
  // Each entry takes at least one byte of the file, blank padding aside.
  FUZZ_CHECK(static_cast<std::size_t>(c.CatalogueCount) <= size, "more entries than bytes");

  // A site at 51.5 N, 0.17 W, 120 m.
  SiteGeometry.SiteLongitude = DegreesToRadians(359.831944);
  SiteGeometry.SiteHeight = 0.12;
  SiteGeometry.SiteLatitudeSine = std::sin(DegreesToRadians(51.504167));
  SiteGeometry.SiteLatitudeCosine = std::cos(DegreesToRadians(51.504167));

  for (int i = 1; i <= c.CatalogueCount; ++i) {
    CheckText(c.EntryName[i]);
    CheckText(c.EntryLine1[i]);
    CheckText(c.EntryLine2[i]);
    FUZZ_CHECK(!c.EntrySelected[i], "entry marked after loading");
    int colour = c.EntryColour[i];
    FUZZ_CHECK(colour == 10 || colour == 14 || colour == 12 || colour == 6, "unknown age colour");

    PrepareElements(i);
    FUZZ_CHECK(LoadedElements.RevolutionDays >= 0.0, "negative period");
    for (double offset : OffsetsDays) LookAtDate(LoadedElements.EpochJulian + offset);
    for (double date : FixedDates) LookAtDate(date);
  }
  return 0;
}
