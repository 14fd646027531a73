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
#include <vector>

#include "search/Schedule.h"
#include "search/ScheduleStream.h"

class StreamWriter {
 public:
  virtual ~StreamWriter() = default;
  virtual void Begin() {}
  virtual void Format(std::size_t site, const ScheduledPass& pass, const LookAtTime& look,
                      FormattedPass& out) const = 0;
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
// text, the same lines in UTF-8 with LF and a blank line between sites.
std::unique_ptr<StreamWriter> ReportStreamWriter(const ScheduleRequest& request, bool text,
                                                 std::ostream& out);
std::unique_ptr<StreamWriter> CsvStreamWriter(const ScheduleRequest& request, std::ostream& out);
std::unique_ptr<StreamWriter> JsonStreamWriter(const ScheduleRequest& request, std::ostream& out);
// The page needs its totals before its parts: the parts wait in scratch files.
std::unique_ptr<StreamWriter> HtmlStreamWriter(const ScheduleRequest& request, std::ostream& out,
                                               const ScratchFile& scratch);
