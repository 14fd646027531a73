#include "formats/StreamWriters.h"

#include <ostream>
#include <string_view>

#include "formats/Report.h"
#include "formats/TextFormat.h"
#include "model/TimeCalendar.h"

ScheduleStreamCalls StreamWriter::Calls() {
  ScheduleStreamCalls calls;
  calls.Format = [this](std::size_t site, const ScheduledPass& pass, const LookAtTime& look,
                        FormattedPass& out) { Format(site, pass, look, out); };
  calls.SiteBegins = [this](std::size_t site) { SiteBegins(site); };
  calls.Pass = [this](std::size_t site, const ScheduledPass& pass, const FormattedPass& bytes) {
    Pass(site, pass, bytes);
  };
  calls.Message = [this](std::size_t site, const std::string& text) { Message(site, text); };
  calls.SiteEnds = [this](std::size_t site, const std::vector<SearchWarning>& warnings) {
    SiteEnds(site, warnings);
  };
  return calls;
}

namespace {

// The date column and its two blanks, where the date repeats.
constexpr char DateBlanks[] = "             ";

// The report's lines, or the text's. A worker writes each line with its
// date; the writing thread blanks the date where it repeats the line
// before's (across sites, as the report does).
class ReportStream : public StreamWriter {
 public:
  ReportStream(const ScheduleRequest& request, bool text, std::ostream& out)
      : request_(request), text_(text), out_(out) {}

  void Format(std::size_t, const ScheduledPass& pass, const LookAtTime&,
              FormattedPass& out) const override {
    const std::string_view name = request_.ElementSets.at(pass.ElementSet).ReportName.View();
    ReportDates fresh;  // no date before: the line carries its own
    const std::string line = ReportPassLine(name, pass, fresh, request_.MarkVisible);
    // Marks: where the date starts and where the two blanks after it end.
    const std::size_t dateAt = 2 + name.size() + 2;
    const std::size_t dateEnd = dateAt + CalendarDateText(pass.Rise.Time).View().size() + 2;
    const std::string_view whole = line;
    AppendPiece(whole.substr(0, dateAt), out.Bytes);
    out.Mark();
    AppendPiece(whole.substr(dateAt, dateEnd - dateAt), out.Bytes);
    out.Mark();
    AppendPiece(whole.substr(dateEnd), out.Bytes);
    out.Bytes += text_ ? "\n" : "\r\n";
  }

  void SiteBegins(std::size_t site) override {
    std::string header;
    for (const std::string& line : ReportSiteHeader(request_, request_.Sites.at(site))) {
      header += line;
      header += "\r\n";
    }
    Put(header);
  }

  void Pass(std::size_t, const ScheduledPass&, const FormattedPass& bytes) override {
    const std::string_view line = bytes.Bytes;
    const std::size_t at = bytes.Marks[0], end = bytes.Marks[1];
    const std::string_view dated = line.substr(at, end - at);
    const std::string_view date = dated.substr(0, dated.size() - 2);
    out_.write(line.data(), static_cast<std::streamsize>(at));
    // The date only on the first pass of a day, compared as text.
    if (date == previousDate_) {
      out_.write(DateBlanks, static_cast<std::streamsize>(sizeof DateBlanks - 1));
    } else {
      out_.write(dated.data(), static_cast<std::streamsize>(dated.size()));
    }
    previousDate_.assign(date);
    const std::string_view rest = line.substr(end);
    out_.write(rest.data(), static_cast<std::streamsize>(rest.size()));
  }

  void SiteEnds(std::size_t, const std::vector<SearchWarning>&) override { Put("\f"); }

 private:
  void AppendPiece(std::string_view report, std::string& out) const {
    if (text_)
      AppendTextFromReport(report, out);
    else
      out += report;
  }

  // Report bytes of the writer's own (headers, the page's end).
  void Put(std::string_view report) {
    if (!text_) {
      out_ << report;
      return;
    }
    std::string text;
    AppendTextFromReport(report, text);
    out_ << text;
  }

  const ScheduleRequest& request_;
  const bool text_;
  std::ostream& out_;
  std::string previousDate_;
};

}  // namespace

std::unique_ptr<StreamWriter> ReportStreamWriter(const ScheduleRequest& request, bool text,
                                                 std::ostream& out) {
  return std::make_unique<ReportStream>(request, text, out);
}
