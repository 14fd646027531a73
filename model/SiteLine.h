#pragma once
// One line of an observer database read into a site: the fixed columns
// (name 1-20, latitude 24-33, longitude 35-45, height 47-50) and the position
// values derived from them. Shared by the screens and the command line.
#include <cstdint>
#include <string_view>

#include "base/FixedText.h"

struct SiteLine {
  FixedText<20> SiteName;           // columns 1-20 as read
  FixedText<10> SiteLatitudeText;   // columns 24-33 as read, for the report header
  FixedText<11> SiteLongitudeText;  // columns 35-45 as read
  std::int16_t SiteHeightMetres = 0;
  double SiteLatitude = 0.0;   // radians, north positive
  double SiteLongitude = 0.0;  // radians east, 0..2pi
  double SiteHeight = 0.0;     // km
};

// The line rules as the screens apply them: a field that does not read as
// its number counts as 0, a short line gives short texts.
SiteLine ReadSiteLine(std::string_view line);

// For callers that refuse what the screens let pass: the name of the first
// field of the line that cannot be read ("latitude minutes", "longitude
// hemisphere", ...), or an empty text when every field reads. Hemispheres
// must be N or S and E or W; the height may be left off.
std::string_view UnreadableSiteField(std::string_view line);
