#pragma once
// The writers of a schedule that is written while it is searched: each
// formats a pass's bytes on the worker that found it (Format, safe to call
// from many threads at once) and writes them on the calling thread in
// schedule order. The bytes are exactly those of the writers over a whole
// SiteSchedule list.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/Schedule.h"
#include "search/ScheduleStream.h"
#include "search/SitePlan.h"
#include "search/Track.h"

class StreamWriter {
 public:
  virtual ~StreamWriter() = default;
  virtual void Begin() {}
  virtual void Format(std::size_t site, const ScheduledPass& pass, const LookAtTime& look,
                      FormattedPass& out) const = 0;
  // Before SiteBegins where a plan chose the site's passes: its value.
  virtual void SitePlanned(std::size_t /*site*/, double /*planValue*/) {}
  virtual void SiteBegins(std::size_t site) = 0;
  virtual void Pass(std::size_t site, const ScheduledPass& pass, const FormattedPass& bytes) = 0;
  virtual void Message(std::size_t /*site*/, const std::string& /*text*/) {}
  virtual void SiteEnds(std::size_t site, const std::vector<SearchWarning>& warnings) = 0;
  virtual void End() {}
  // The calls of a stream over this writer.
  ScheduleStreamCalls Calls();
};

// A scratch file the page's parts wait in until the page's totals are known:
// written, then read back once from its start.
using ScratchFile = std::function<std::unique_ptr<std::iostream>()>;

// The report (code page 437, CR LF, a form feed after each site) or, with
// text, the same lines in UTF-8 with LF and a blank line between sites (on
// the request's zone's clock when it has one).
std::unique_ptr<StreamWriter> ReportStreamWriter(const ScheduleRequest& request, bool text,
                                                 std::ostream& out);
std::unique_ptr<StreamWriter> CsvStreamWriter(const ScheduleRequest& request, std::ostream& out);
std::unique_ptr<StreamWriter> JsonStreamWriter(const ScheduleRequest& request, std::ostream& out);
// The calendar; productVersion goes into PRODID.
std::unique_ptr<StreamWriter> CalendarStreamWriter(const ScheduleRequest& request,
                                                   std::string_view productVersion,
                                                   std::ostream& out);
// The page needs its totals before its parts: the parts wait in scratch files.
std::unique_ptr<StreamWriter> HtmlStreamWriter(const ScheduleRequest& request, std::ostream& out,
                                               const ScratchFile& scratch);

// One antenna's plan of each site (search/SitePlan.h) over another writer:
// a site's passes are held until the site is searched, planned as the
// whole-site plan plans them, and the chosen ones handed on with the
// site's messages in their places. The passes' rotator paths are followed
// on the workers as the passes are formatted. models must outlive it.
std::unique_ptr<StreamWriter> PlannedStreamWriter(std::unique_ptr<StreamWriter> inner,
                                                  const TrackModels& models,
                                                  const SitePlanAsk& ask);
