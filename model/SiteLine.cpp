#include "model/SiteLine.h"

#include "model/Numeric.h"

namespace {

// Only the first 50 characters of a site line carry fields.
using SiteLineText = FixedText<50>;

// Degrees, minutes and seconds in three fixed fields, added with their
// weights whatever their range.
double DegreesFromFields(std::string_view line, int degreesColumn, int degreesWidth,
                         int minutesColumn, int secondsColumn) {
  return IntegerField(line, degreesColumn, degreesWidth) +
         IntegerField(line, minutesColumn, 2) / 60.0 +
         IntegerField(line, secondsColumn, 2) / 3600.0;
}

struct NumberField {
  std::string_view Name;
  int Column;
  int Width;
};

constexpr NumberField NumberFields[] = {
    {"latitude degrees", 24, 2},  {"latitude minutes", 27, 2},  {"latitude seconds", 30, 2},
    {"longitude degrees", 35, 3}, {"longitude minutes", 39, 2}, {"longitude seconds", 42, 2},
};

}  // namespace

SiteLine ReadSiteLine(std::string_view wholeLine) {
  SiteLineText line(wholeLine);
  SiteLine site;
  site.SiteName = line.Columns(1, 20);
  site.SiteLatitudeText = line.Columns(24, 10);
  site.SiteLongitudeText = line.Columns(35, 11);

  double latitudeDegrees = DegreesFromFields(line, 24, 2, 27, 30);
  if (line.Column(33) == 'S') latitudeDegrees = -latitudeDegrees;

  // West longitudes are held as east longitudes from 180 to 360.
  double longitudeDegrees = DegreesFromFields(line, 35, 3, 39, 42);
  if (line.Column(45) == 'W') longitudeDegrees = 360.0 - longitudeDegrees;

  site.SiteHeightMetres = IntegerField(line, 47, 4);
  site.SiteLatitude = DegreesToRadians(latitudeDegrees);
  site.SiteLongitude = DegreesToRadians(longitudeDegrees);
  site.SiteHeight = site.SiteHeightMetres * 0.001;
  return site;
}

std::string_view UnreadableSiteField(std::string_view wholeLine) {
  SiteLineText line(wholeLine);
  for (const NumberField& field : NumberFields) {
    if (line.Size() < static_cast<std::size_t>(field.Column + field.Width - 1)) return field.Name;
    if (!IntegerFieldReads(line, field.Column, field.Width)) return field.Name;
  }
  if (line.Column(33) != 'N' && line.Column(33) != 'S') return "latitude hemisphere";
  if (line.Column(45) != 'E' && line.Column(45) != 'W') return "longitude hemisphere";
  // A line that ends before the height has none (0 m); a height written
  // must read.
  if (line.Size() >= 47 && !IntegerFieldReads(line, 47, 4)) return "height";
  return {};
}
