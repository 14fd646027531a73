// Arbitrary element sets through the pass search of one site over a short
// window: every field may hold anything (mean motion 0 or below,
// eccentricity 1 or more, huge drag terms), either as raw lines or as
// fields written over a real element set. The search must end, within a
// bounded number of elevation evaluations, its lines in rise-time order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "model/Numeric.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "scheduler/PassSearch.h"
#include "scheduler/ScheduleState.h"

namespace {

struct Template {
  const char* Line1;
  const char* Line2;
};
constexpr Template Templates[] = {
    {"1 88888U          80275.98708465  .00073094  13844-3  66816-4 0     8",
     "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518   105"},
    {"1 20580U 90037B   26354.68811203  .00002245  00000-0  10318-3 0  9992",
     "2 20580  28.4702 212.9931 0002418  61.1172 299.0043 15.29181120720118"},
    {"1 08820U 76039A   26353.51006134  .00000006  00000-0  00000+0 0  9988",
     "2 08820 109.8381 158.2742 0044712 233.0417 126.6352  6.38664567 22917"},
    {"1 07530U 74089B   26353.84513542 -.00000036  00000-0  11736-3 0  9973",
     "2 07530 101.9810 312.4402 0012456 101.2218 259.0079 12.53688012261722"},
};

struct Field {
  int Line, First, Width;
};
// Every field the model reads.
constexpr Field Fields[] = {
    {1, 19, 14}, {1, 34, 10}, {1, 45, 6}, {1, 51, 2}, {1, 54, 6}, {1, 60, 2},
    {2, 9, 8},   {2, 18, 8},  {2, 27, 7}, {2, 35, 8}, {2, 44, 8}, {2, 53, 11},
};

// Texts the fields are often worth holding.
constexpr const char* Extremes[] = {
    "0",       "-0",     "00000000000", "-1.00000000", "99999999999", "0.00000001", "9999999",
    "1.0e300", "-99999", "99999",       "-9",          "+9",          "1e-300",     "2.0",
    "360",     "-360",   "  ",          "-.5",         "1e9",         "16.0",
};

void OverwriteField(std::string& line, const Field& field, std::string_view text) {
  if (line.size() < static_cast<std::size_t>(field.First - 1 + field.Width))
    line.resize(static_cast<std::size_t>(field.First - 1 + field.Width), ' ');
  std::string value(text.substr(0, static_cast<std::size_t>(field.Width)));
  // Right-aligned, as the fields are written.
  value.insert(0, static_cast<std::size_t>(field.Width) - value.size(), ' ');
  line.replace(static_cast<std::size_t>(field.First - 1), static_cast<std::size_t>(field.Width),
               value);
}

void MakeEntry(FuzzedDataProvider& input, int i) {
  std::string line1, line2;
  if (input.ConsumeBool()) {
    line1 = input.ConsumeRandomLengthString(80);
    line2 = input.ConsumeRandomLengthString(80);
  } else {
    const Template& t =
        Templates[input.ConsumeIntegralInRange<std::size_t>(0, std::size(Templates) - 1)];
    line1 = t.Line1;
    line2 = t.Line2;
    for (const Field& field : Fields) {
      std::string& line = field.Line == 1 ? line1 : line2;
      switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
        case 1:
          break;
        case 2:
          OverwriteField(
              line, field,
              Extremes[input.ConsumeIntegralInRange<std::size_t>(0, std::size(Extremes) - 1)]);
          break;
        case 3:
          OverwriteField(line, field,
                         input.ConsumeBytesAsString(static_cast<std::size_t>(field.Width)));
          break;
      }
    }
  }
  Catalogue.EntryName[i] = "SAT " + std::to_string(i);
  Catalogue.EntryLine1[i] = std::string_view(line1);
  Catalogue.EntryLine2[i] = std::string_view(line2);
  Catalogue.EntrySelected[i] = input.ConsumeIntegralInRange(0, 7) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::StartInput();
  ResetScheduleState();
  FuzzedDataProvider input(data, size);

  int count = input.ConsumeIntegralInRange(1, 3);
  for (int i = 1; i <= count; ++i) MakeEntry(input, i);
  Catalogue.CatalogueCount = static_cast<std::int16_t>(count);
  Config.ListElementSets = input.ConsumeBool();

  // A window of up to a day, within a few weeks of the epochs of the sets.
  Window.WindowStart = 2461396.5 + input.ConsumeFloatingPointInRange(-40.0, 40.0);
  Window.WindowStop = Window.WindowStart + input.ConsumeFloatingPointInRange(0.0, 1.0);
  Window.StartTimeText = "22/1400 Dec 2026";
  Window.StopTimeText = "23/1400 Dec 2026";
  // The conditions screen takes two digits each.
  Conditions.MinimumElevation = DegreesToRadians(input.ConsumeIntegralInRange(0, 99));
  Conditions.MaskAngle = DegreesToRadians(input.ConsumeIntegralInRange(0, 99));
  Conditions.MinimumDuration = input.ConsumeIntegralInRange(0, 99) / 1440.0;

  double latitude = DegreesToRadians(input.ConsumeFloatingPointInRange(-90.0, 90.0));
  Site.SiteLatitude = latitude;
  Site.SiteName = "FUZZ SITE";
  SiteGeometry.SiteLongitude = DegreesToRadians(input.ConsumeFloatingPointInRange(0.0, 360.0));
  SiteGeometry.SiteHeight = input.ConsumeIntegralInRange(-999, 9999) * 0.001;
  SiteGeometry.SiteLatitudeSine = std::sin(latitude);
  SiteGeometry.SiteLatitudeCosine = std::cos(latitude);

  // ZEN_FUZZ_DUMP=1 shows what an input stands for (reproducing a finding).
  if (std::getenv("ZEN_FUZZ_DUMP")) {
    for (int i = 1; i <= count; ++i)
      std::fprintf(stderr, "%d%c [%s]\n   [%s]\n", i, Catalogue.EntrySelected[i] ? '*' : ' ',
                   Catalogue.EntryLine1[i].CStr(), Catalogue.EntryLine2[i].CStr());
    std::fprintf(stderr, "window %.6f .. %.6f  min %.1f mask %.1f dur %.5f\n", Window.WindowStart,
                 Window.WindowStop, RadiansToDegrees(Conditions.MinimumElevation),
                 RadiansToDegrees(Conditions.MaskAngle), Conditions.MinimumDuration);
  }
  const CurrentSiteSchedule found = SearchCurrentSite();
  WriteCurrentSiteSchedule(found);

  // The lines are in rise-time order.
  double lastRise = -1e300;
  for (const ScheduleEntry& entry : found.Schedule.Entries) {
    if (entry.IsMessage) continue;
    FUZZ_CHECK(entry.Pass.Rise.Time >= lastRise, "pass lines out of rise-time order");
    lastRise = entry.Pass.Rise.Time;
  }
  // Each satellite's search steps half a period or more through a window
  // of at most a day, each step a bounded number of evaluations.
  std::uint64_t evaluations = found.Totals.Evaluations;
  if (std::getenv("ZEN_FUZZ_DUMP"))
    std::fprintf(stderr, "%llu evaluations\n", static_cast<unsigned long long>(evaluations));
  FUZZ_CHECK(evaluations < 4000000, "search far too long");
  return 0;
}
