/*
 * Writes each pass as a row made of the site name and then the fields of PassFields(request). The
 * header walks the same list, which keeps headings and cells in step. Finished schedules go
 * through WriteCsv, while CsvStream formats a pass into a buffer first and writes it out in a
 * later call. Both build their rows with AppendCsvRow, so a change to the row layout reaches both.
 */
#include "formats/CsvFormat.h"

#include "formats/PassFields.h"
#include "formats/StreamWriters.h"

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
    // The remaining kinds are written from their Text, so a new numeric kind needs its own case
    // above.
    default:
      return value.Text;
  }
}

// Leading blanks of a site name are kept, as the site file holds them.
std::string SiteName(const RequestSite& site) {
  return Cp437TextAsUtf8(TrimmedTrailingBlanks(site.Name.View()));
}

}  // namespace

void AppendCsvField(std::string_view field, std::string& out) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  // Inner quotes are doubled: the field a"b,c becomes "a""b,c".
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Applies the same quoting rule as AppendCsvField, straight to a stream; change the two together.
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
  // Field names go out unquoted, so they must hold no comma, quote or line end.
  for (const PassField& field : PassFields(request)) out << ',' << field.Name;
  out << "\r\n";
}

// Adds to whatever row already holds; clearing it is the caller's task.
void AppendCsvRow(const ScheduleRequest& request, std::string_view siteName,
                  const ScheduledPass& pass, std::string& row) {
  AppendCsvField(siteName, row);
  for (const PassField& field : PassFields(request)) {
    row += ',';
    AppendCsvField(FieldText(field.Value(request, pass)), row);
  }
  row += "\r\n";
}

void WriteCsvRows(const ScheduleRequest& request, const SiteSchedule& schedule, std::ostream& out) {
  const std::string site = SiteName(request.Sites.at(schedule.Site));
  std::string row;
  for (const ScheduleEntry& entry : schedule.Entries) {
    if (entry.IsMessage) continue;
    // The buffer is reused between passes, and without this each row would repeat the ones before
    // it.
    row.clear();
    AppendCsvRow(request, site, entry.Pass, row);
    out << row;
  }
}

void WriteCsv(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
              std::ostream& out) {
  WriteCsvHeader(request, out);
  for (const SiteSchedule& schedule : schedules) WriteCsvRows(request, schedule, out);
}

namespace {

// Keeps references to the request and the stream, so both must outlive the writer. Site names are
// converted once in the constructor, which leaves Format only reading members and filling the
// caller's buffer.
class CsvStream : public StreamWriter {
 public:
  CsvStream(const ScheduleRequest& request, std::ostream& out) : request_(request), out_(out) {
    for (const RequestSite& site : request.Sites) sites_.push_back(SiteName(site));
  }
  void Begin() override { WriteCsvHeader(request_, out_); }
  void Format(std::size_t site, const ScheduledPass& pass, const LookAtTime&,
              FormattedPass& out) const override {
    AppendCsvRow(request_, sites_.at(site), pass, out.Bytes);
  }
  void SiteBegins(std::size_t) override {}
  // Rows appear in the order of these calls, whatever the order in which they were formatted.
  void Pass(std::size_t, const ScheduledPass&, const FormattedPass& bytes) override {
    out_.write(bytes.Bytes.data(), static_cast<std::streamsize>(bytes.Bytes.size()));
  }
  void SiteEnds(std::size_t, const std::vector<SearchWarning>&) override {}

 private:
  const ScheduleRequest& request_;
  std::ostream& out_;
  std::vector<std::string> sites_;
};

}  // namespace

std::unique_ptr<StreamWriter> CsvStreamWriter(const ScheduleRequest& request, std::ostream& out) {
  return std::make_unique<CsvStream>(request, out);
}
