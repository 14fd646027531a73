#include "formats/CalendarFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "formats/PassFields.h"
#include "formats/StreamWriters.h"
#include "formats/TextTools.h"
#include "formats/TimeText.h"
#include "model/Numeric.h"

namespace {

constexpr std::size_t FoldOctets = 75;

std::string SiteName(const RequestSite& site) {
  return Cp437TextAsUtf8(TrimmedBlanks(site.Name.View()));
}

std::string WholeDegrees(double radians, bool azimuth) {
  double degrees = std::nearbyint(RadiansToDegrees(radians));
  if (!std::isfinite(degrees)) return "?";
  if (azimuth && degrees == 360.0) degrees = 0.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", degrees + 0.0);
  return text;
}

// The eight points of the compass for an azimuth, as observers say them.
const char* CompassPoint(double azimuthRadians) {
  static const char* const points[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  double degrees = RadiansToDegrees(azimuthRadians);
  if (!std::isfinite(degrees)) return "?";
  int index = static_cast<int>(std::floor(std::fmod(degrees + 22.5 + 720.0, 360.0) / 45.0)) % 8;
  return points[index];
}

std::string PointText(const char* label, const LookPoint& point, const OutputZone* zone) {
  return std::string(label) + " " + ClockText(point.Time, zone) + ", azimuth " +
         WholeDegrees(point.Azimuth, true) + "\xC2\xB0 (" + CompassPoint(point.Azimuth) +
         "), elevation " + WholeDegrees(point.Elevation, false) + "\xC2\xB0";
}

// A UID part that carries any text: letters, digits and '-' stay, every
// other byte is %XX, so distinct names never give the same UID.
std::string UidPart(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z') || byte == '-') {
      out.push_back(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    }
  }
  return out;
}

std::string DateTimeLine(const char* name, double julianDate, const OutputZone* zone) {
  if (!zone) return std::string(name) + ":" + CalendarUtcText(julianDate);
  return std::string(name) + ";TZID=" + zone->Name() + ":" + CalendarWallText(julianDate, *zone);
}

void WriteLine(std::string_view line, std::ostream& out) { out << CalendarFold(line); }

// The zone's rules over the window: the period in force at its start and
// every change within it, each as its own observance.
void WriteTimeZone(const ScheduleRequest& request, std::ostream& out) {
  const OutputZone& zone = *request.Zone;
  std::int64_t from = 0, to = 0;
  if (!JulianToUnixSeconds(request.WindowStartJulian, from) ||
      !JulianToUnixSeconds(request.WindowStopJulian, to))
    return;
  // The schedule's passes may end a little after the stop.
  to += 86400;
  std::vector<ZoneChange> changes = zone.Changes(from - 400 * 86400, to);
  WriteLine("BEGIN:VTIMEZONE", out);
  WriteLine("TZID:" + zone.Name(), out);
  auto observance = [&](std::int64_t onset, const ZoneMoment& before, const ZoneMoment& after) {
    const char* kind = after.Summer ? "DAYLIGHT" : "STANDARD";
    WriteLine(std::string("BEGIN:") + kind, out);
    // The onset on the clock in force before it.
    double wall = UnixSecondsToJulian(static_cast<double>(onset + before.OffsetSeconds));
    WriteLine("DTSTART:" + CalendarUtcText(wall).substr(0, 15), out);
    WriteLine("TZOFFSETFROM:" + CalendarOffsetText(before.OffsetSeconds), out);
    WriteLine("TZOFFSETTO:" + CalendarOffsetText(after.OffsetSeconds), out);
    WriteLine("TZNAME:" + CalendarEscape(after.Abbreviation), out);
    WriteLine(std::string("END:") + kind, out);
  };
  // Changes of the year before the window give the period in force at its
  // start its onset; a zone without any gets one from 1970 on.
  bool any = false;
  for (const ZoneChange& change : changes) {
    observance(change.UnixSeconds, change.Before, change.After);
    any = true;
  }
  if (!any) {
    ZoneMoment now = zone.At(from);
    observance(0, now, now);
  }
  WriteLine("END:VTIMEZONE", out);
}

}  // namespace

std::string CalendarEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case ';':
        out += "\\;";
        break;
      case ',':
        out += "\\,";
        break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "\\n";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        // Other control characters have no place in a TEXT value.
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F')
          out += ' ';
        else
          out.push_back(c);
    }
  }
  return out;
}

std::string CalendarFold(std::string_view line) {
  std::string out;
  std::size_t used = 0, limit = FoldOctets;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t length = 1;
    char32_t c = 0;
    std::size_t n = Utf8SequenceLength(line, i, c);
    if (n > 0) length = n;
    if (used + length > limit) {
      out += "\r\n ";
      used = 0;
      limit = FoldOctets - 1;  // the blank that begins a continuation counts
    }
    out.append(line.substr(i, length));
    used += length;
    i += length;
  }
  out += "\r\n";
  return out;
}

namespace {

void WriteCalendarHead(const ScheduleRequest& request, std::string_view productVersion,
                       std::ostream& out) {
  WriteLine("BEGIN:VCALENDAR", out);
  WriteLine("VERSION:2.0", out);
  WriteLine("PRODID:-//Zenplan//" + std::string(productVersion) + "//EN", out);
  WriteLine("CALSCALE:GREGORIAN", out);
  WriteLine("METHOD:PUBLISH", out);
  if (request.Zone) WriteTimeZone(request, out);
}

void AppendLine(std::string_view line, std::string& out) { out += CalendarFold(line); }

// One pass's VEVENT, folded, appended to out; site is the site's name.
void AppendEvent(const ScheduleRequest& request, const std::string& site, const ScheduledPass& pass,
                 std::string& out) {
  const OutputZone* zone = request.Zone;
  const RequestElementSet& set = request.ElementSets.at(pass.ElementSet);
  const std::string name = ElementSetName(set);
  const std::string catalogue = Cp437TextAsUtf8(TrimmedBlanks(set.Catalogue));
  AppendLine("BEGIN:VEVENT", out);
  // Catalogue, site and rise: the same pass keeps its UID from run to
  // run, so a calendar that imports the file again updates it.
  AppendLine("UID:" + UidPart(catalogue) + "-" + UidPart(site) + "-" +
                 CalendarUtcText(pass.Rise.Time) + "@zenplan",
             out);
  // When the orbit the pass comes from was measured: a newer element
  // set gives a newer stamp.
  std::string stamp = CalendarUtcText(set.Numbers.EpochJulian);
  AppendLine("DTSTAMP:" + (stamp.empty() ? CalendarUtcText(request.WindowStartJulian) : stamp),
             out);
  AppendLine(DateTimeLine("DTSTART", pass.Rise.Time, zone), out);
  AppendLine(DateTimeLine("DTEND", pass.Set.Time, zone), out);
  AppendLine("SUMMARY:" + CalendarEscape(name + ", highest " +
                                         WholeDegrees(pass.Closest.Elevation, false) + "\xC2\xB0"),
             out);
  AppendLine("LOCATION:" + CalendarEscape(site), out);
  std::string description = PointText("Rise", pass.Rise, zone) + "\n" +
                            PointText("Highest", pass.Closest, zone) + "\n" +
                            PointText("Set", pass.Set, zone);
  const PassVisibility& v = pass.Visibility;
  if (v.Visible)
    description +=
        "\nVisible " + ClockText(v.VisibleStart, zone) + " to " + ClockText(v.VisibleEnd, zone);
  else
    description += "\nNot visible (the satellite in the Earth's shadow or the sky too bright)";
  if (std::isfinite(v.Magnitude))
    description += "\nBrightest magnitude " + FixedDecimals(MagnitudeTenths(v.Magnitude), 1) +
                   " at " + ClockText(v.MagnitudeTime, zone);
  std::string note(TrimmedBlanks(pass.Note.View()));
  if (!note.empty()) description += "\nNote " + note;
  description += "\nCatalogue number " + catalogue;
  AppendLine("DESCRIPTION:" + CalendarEscape(description), out);
  AppendLine("TRANSP:TRANSPARENT", out);
  AppendLine("END:VEVENT", out);
}

// The calendar while it is searched: its head (the zone's rules come from
// the window alone) first, each event as its worker wrote it, then the end.
class CalendarStream : public StreamWriter {
 public:
  CalendarStream(const ScheduleRequest& request, std::string_view productVersion, std::ostream& out)
      : request_(request), version_(productVersion), out_(out) {
    for (const RequestSite& site : request.Sites) sites_.push_back(SiteName(site));
  }
  void Begin() override { WriteCalendarHead(request_, version_, out_); }
  void Format(std::size_t site, const ScheduledPass& pass, const LookAtTime&,
              FormattedPass& out) const override {
    AppendEvent(request_, sites_.at(site), pass, out.Bytes);
  }
  void SiteBegins(std::size_t) override {}
  void Pass(std::size_t, const ScheduledPass&, const FormattedPass& bytes) override {
    out_.write(bytes.Bytes.data(), static_cast<std::streamsize>(bytes.Bytes.size()));
  }
  void SiteEnds(std::size_t, const std::vector<SearchWarning>&) override {}
  void End() override { WriteLine("END:VCALENDAR", out_); }

 private:
  const ScheduleRequest& request_;
  const std::string version_;
  std::ostream& out_;
  std::vector<std::string> sites_;
};

}  // namespace

void WriteCalendar(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
                   std::string_view productVersion, std::ostream& out) {
  WriteCalendarHead(request, productVersion, out);
  std::string event;
  for (const SiteSchedule& schedule : schedules) {
    const std::string site = SiteName(request.Sites.at(schedule.Site));
    for (const ScheduleEntry& entry : schedule.Entries) {
      if (entry.IsMessage) continue;
      event.clear();
      AppendEvent(request, site, entry.Pass, event);
      out << event;
    }
  }
  WriteLine("END:VCALENDAR", out);
}

std::unique_ptr<StreamWriter> CalendarStreamWriter(const ScheduleRequest& request,
                                                   std::string_view productVersion,
                                                   std::ostream& out) {
  return std::make_unique<CalendarStream>(request, productVersion, out);
}
