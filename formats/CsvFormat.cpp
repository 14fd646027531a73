#include "formats/CsvFormat.h"

#include "formats/PassFields.h"

namespace {

std::string FieldText(const PassFieldValue& value) {
  switch (value.Kind) {
    case PassFieldKind::Angle:
      return FixedDecimals(value.Number, 2);
    case PassFieldKind::Seconds:
      return FixedDecimals(value.Number, 3);
    case PassFieldKind::Magnitude:
      return FixedDecimals(value.Number, 1);
    case PassFieldKind::Flag:
      return value.Yes ? "1" : "0";
    case PassFieldKind::Range:
    case PassFieldKind::Rate:
    case PassFieldKind::Hertz:
      return FixedDecimals(value.Number, DecimalsOf(value.Kind));
    default:
      return value.Text;
  }
}

// Leading blanks of a site name are kept, as the site file holds them.
std::string SiteName(const RequestSite& site) {
  return Cp437TextAsUtf8(TrimmedTrailingBlanks(site.Name.View()));
}

}  // namespace

void WriteCsvField(std::string_view field, std::ostream& out) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out << field;
    return;
  }
  out << '"';
  for (char c : field) {
    if (c == '"') out << '"';
    out << c;
  }
  out << '"';
}

void WriteCsvHeader(const ScheduleRequest& request, std::ostream& out) {
  out << "site";
  for (const PassField& field : PassFields(request)) out << ',' << field.Name;
  out << "\r\n";
}

void WriteCsvRows(const ScheduleRequest& request, const SiteSchedule& schedule, std::ostream& out) {
  const std::string site = SiteName(request.Sites.at(schedule.Site));
  const auto& fields = PassFields(request);
  for (const ScheduleEntry& entry : schedule.Entries) {
    if (entry.IsMessage) continue;
    WriteCsvField(site, out);
    for (const PassField& field : fields) {
      out << ',';
      WriteCsvField(FieldText(field.Value(request, entry.Pass)), out);
    }
    out << "\r\n";
  }
}

void WriteCsv(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
              std::ostream& out) {
  WriteCsvHeader(request, out);
  for (const SiteSchedule& schedule : schedules) WriteCsvRows(request, schedule, out);
}
