#pragma once
// The schedule as one self-contained HTML5 page: a heading with the window,
// conditions, model and element files; per site a timeline strip, a table of
// the passes and a sky plot of every pass. The page loads nothing: styles are
// inline, the only script sorts the tables, and everything reads without it.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "formats/TimeText.h"
#include "search/Schedule.h"

// The direction of element set elementSet seen from site site (indices into
// the request) at a Julian date: azimuth from north through east and
// elevation, radians. False when the model cannot give one; that point of
// the track is left out.
using TrackSource = std::function<bool(std::size_t elementSet, std::size_t site, double julianDate,
                                       double& azimuthRadians, double& elevationRadians)>;

// A sky-plot track starts from TrackMinimumPoints evenly spread points with
// the rise, closest approach and set (and the visible span's ends) among
// them; where the true track strays from the drawn line by more than
// TrackRefineDegrees at the middle of a step, a point goes in there, down
// to steps of TrackShortestStepSeconds and up to TrackMaximumPoints. The
// refinement's tolerance is half the promised 0.1 degree, for what the
// middle of a step does not show.
inline constexpr int TrackMinimumPoints = 30;
inline constexpr int TrackMaximumPoints = 400;
inline constexpr double TrackToleranceDegrees = 0.1;
inline constexpr double TrackRefineDegrees = 0.05;
inline constexpr double TrackShortestStepSeconds = 1.0;

// The sky plot's horizon circle, in the plot's units about its centre: a
// point's distance from the centre is 90 minus its elevation in degrees.
inline constexpr double SkyHorizonRadius = 90.0;

// The page for the request's sites, one SiteSchedule per site (as the search
// returns them). Texts read from files (site and satellite names) are code
// page 437 bytes, OMM names UTF-8; source file names are host paths. Every
// one of them reaches the page through HtmlEscape.
void WriteHtmlPage(const ScheduleRequest& request, const std::vector<SiteSchedule>& schedules,
                   const TrackSource& track, std::ostream& out);

// UTF-8 text made safe as HTML text and as a quoted attribute value: & < > "
// and ' become character references; control characters (other than tab and
// line ends) and bytes that are not UTF-8 become U+FFFD.
std::string HtmlEscape(std::string_view utf8Text);

// The times a pass's sky-plot track starts from, ascending, from rise to
// set: evenly spread, with the closest approach (and, when given, the
// visible span's ends) put in at their exact times.
std::vector<double> TrackTimes(const ScheduledPass& pass, bool withVisibleSpan);
