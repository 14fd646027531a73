#include "formats/StreamWriters.h"

#include <cstring>
#include <deque>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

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
// before's (across sites, as the report does). The text on a zone's clock
// writes its times, and so compares its dates, on that clock.
class ReportStream : public StreamWriter {
 public:
  ReportStream(const ScheduleRequest& request, bool text, std::ostream& out)
      : request_(request), text_(text), out_(out) {
    if (text_ && request.Zone) {
      zoned_ = std::make_unique<ScheduleRequest>(TextRequestOnZoneClock(request));
      zoneLine_ = TextZoneLine(*request.Zone);
      titleLines_ = ReportSiteTitle(*zoned_, RequestSite{}).size();
    }
  }

  void Format(std::size_t, const ScheduledPass& given, const LookAtTime&,
              FormattedPass& out) const override {
    const ScheduledPass* shown = &given;
    ScheduledPass moved;
    if (zoned_) {
      moved = given;
      TextPassOnZoneClock(moved, request_.Zone);
      shown = &moved;
    }
    const ScheduledPass& pass = *shown;
    const std::string_view name = request_.ElementSets.at(given.ElementSet).ReportName.View();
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
    const ScheduleRequest& titled = zoned_ ? *zoned_ : request_;
    std::size_t at = 0;
    for (const std::string& line : ReportSiteHeader(titled, request_.Sites.at(site))) {
      // The zone's line closes the site's title box.
      if (zoned_ && at++ == titleLines_) {
        header += zoneLine_;
        header += "\r\n";
      }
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
  // On a zone's clock: the request with the window's texts on it, the line
  // naming the zone and the title box's height.
  std::unique_ptr<ScheduleRequest> zoned_;
  std::string zoneLine_;
  std::size_t titleLines_ = 0;
};

// A pass's path ends ride behind its formatted bytes from the worker to the
// writing thread, which takes them off again.
constexpr std::size_t EndsBytes = sizeof(PassPathEnds);

// The plan of each site over another writer: a site's passes and messages
// are held, in schedule order, until its search ends; the plan then chooses
// from them and the other writer sees only the site as planned.
class PlannedStream : public StreamWriter {
 public:
  PlannedStream(std::unique_ptr<StreamWriter> inner, const TrackModels& models,
                const SitePlanAsk& ask)
      : inner_(std::move(inner)), models_(models), ask_(ask) {}

  void Begin() override { inner_->Begin(); }

  void Format(std::size_t site, const ScheduledPass& pass, const LookAtTime& look,
              FormattedPass& out) const override {
    inner_->Format(site, pass, look, out);
    const PassPathEnds ends = PlanPathEnds(models_, ask_.Range, site, pass);
    const std::size_t at = out.Bytes.size();
    out.Bytes.resize(at + EndsBytes);
    std::memcpy(out.Bytes.data() + at, &ends, EndsBytes);
  }

  void SiteBegins(std::size_t) override {}

  void Pass(std::size_t, const ScheduledPass& pass, const FormattedPass& bytes) override {
    if (bytes.Bytes.size() < EndsBytes)
      throw std::logic_error("planned stream: a pass came without its path");
    PlanCandidate& candidate = candidates_.emplace_back();
    candidate.ElementSet = pass.ElementSet;
    candidate.RiseJulian = pass.Rise.Time;
    candidate.SetJulian = pass.Set.Time;
    const std::size_t size = bytes.Bytes.size() - EndsBytes;
    std::memcpy(&candidate.Ends, bytes.Bytes.data() + size, EndsBytes);
    Held& held = held_.emplace_back(Held{pass, bytes});
    held.Bytes.Bytes.resize(size);
    held.Bytes.Bytes.shrink_to_fit();
  }

  void Message(std::size_t, const std::string& text) override {
    messages_.emplace_back(held_.size(), text);
  }

  void SiteEnds(std::size_t site, const std::vector<SearchWarning>& warnings) override {
    const SitePlanChoice choice = ChooseSitePlan(ask_, candidates_);
    inner_->SitePlanned(site, choice.Value);
    inner_->SiteBegins(site);
    // Each message before the pass it came before, as the site's schedule holds them.
    std::size_t message = 0;
    for (std::size_t k = 0; k <= held_.size(); ++k) {
      for (; message < messages_.size() && messages_[message].first == k; ++message)
        inner_->Message(site, messages_[message].second);
      if (k < held_.size() && choice.Keep[k]) inner_->Pass(site, held_[k].Pass, held_[k].Bytes);
    }
    inner_->SiteEnds(site, warnings);
    // The site's passes go before the next site's come.
    held_ = {};
    candidates_ = {};
    messages_ = {};
  }

  void End() override { inner_->End(); }

 private:
  struct Held {
    ScheduledPass Pass;
    FormattedPass Bytes;
  };
  std::unique_ptr<StreamWriter> inner_;
  const TrackModels& models_;
  const SitePlanAsk ask_;
  // The site's passes so far; a deque grows without moving what it holds.
  std::deque<Held> held_;
  std::vector<PlanCandidate> candidates_;                      // by pass
  std::vector<std::pair<std::size_t, std::string>> messages_;  // after so many passes
};

}  // namespace

std::unique_ptr<StreamWriter> PlannedStreamWriter(std::unique_ptr<StreamWriter> inner,
                                                  const TrackModels& models,
                                                  const SitePlanAsk& ask) {
  return std::make_unique<PlannedStream>(std::move(inner), models, ask);
}

std::unique_ptr<StreamWriter> ReportStreamWriter(const ScheduleRequest& request, bool text,
                                                 std::ostream& out) {
  return std::make_unique<ReportStream>(request, text, out);
}
