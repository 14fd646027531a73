#include "cli/InputFiles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/Cp437.h"
#include "cli/Options.h"
#include "elements/ElementFormat.h"
#include "elements/ElementNumbers.h"
#include "elements/Omm.h"
#include "formats/TextTools.h"
#include "host/Files.h"
#include "host/Host.h"
#include "model/Numeric.h"
#include "model/SiteLine.h"
#include "model/TimeCalendar.h"

namespace {

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string_view Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameCaseAside(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// A catalogue number without its padding: "00005", "    5" and "5" alike.
std::string_view Unpadded(std::string_view number) {
  number = Trimmed(number);
  while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
  return number;
}

// The catalogue number of five columns or of a --select item: Alpha-5 or a
// plain number of any catalogue size; -1 when it is neither.
std::int64_t CatalogueNumberOf(std::string_view columns) {
  columns = Trimmed(columns);
  if (columns.empty()) return 0;
  return Alpha5Number(columns);
}

// The number a set has in the catalogue, -1 when its columns hold none.
std::int64_t SetNumber(const RequestElementSet& set) {
  if (set.FromOmm) return set.Numbers.CatalogueNumber;
  if (Trimmed(set.Catalogue).empty()) return -1;
  return CatalogueNumberOf(set.Catalogue);
}

// A --select item read as a catalogue number (an Alpha-5 letter in either
// case); -1 when it is none.
std::int64_t ItemNumber(std::string_view item) {
  std::string text(Trimmed(item));
  if (text.empty()) return -1;
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  if (text[0] >= 'A' && text[0] <= 'Z' && text.size() != 5)
    return -1;  // Alpha-5 fills five columns
  return CatalogueNumberOf(text);
}

}  // namespace

bool ReadInputFile(const std::string& path, std::string& bytes, FileError& error) {
  error.Code = ReadHostFile(path, bytes, error.Reason);
  return error.Code == 0;
}

namespace {

// A site line as read, the way the request carries it.
RequestSite RequestSiteOf(const SiteLine& read) {
  RequestSite site;
  site.Name = read.SiteName;
  site.LatitudeText = read.SiteLatitudeText;
  site.LongitudeText = read.SiteLongitudeText;
  site.HeightMetres = read.SiteHeightMetres;
  site.Latitude = read.SiteLatitude;
  site.Longitude = read.SiteLongitude;
  site.HeightKm = read.SiteHeight;
  return site;
}

}  // namespace

bool SitesFromText(std::string_view bytes, std::vector<RequestSite>& sites, SiteLineError& error) {
  std::vector<std::string_view> lines = TextLines(bytes);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Only the first 50 characters carry fields; a line blank in them names
    // no place, as on the screens.
    std::string_view line = lines[k].substr(0, 50);
    if (IsBlank(line)) continue;
    std::string_view field = UnreadableSiteField(line);
    if (!field.empty()) {
      error.LineNumber = static_cast<int>(k + 1);
      error.Field = field;
      return false;
    }
    sites.push_back(RequestSiteOf(ReadSiteLine(line)));
  }
  if (sites.empty()) {
    error.LineNumber = 0;
    error.Field = {};
    return false;
  }
  return true;
}

namespace {

// Degrees as the site file's fields: whole degrees, minutes and seconds of
// the magnitude, rounded to the second. True when that is the value exactly.
bool DegreeFields(double degrees, int& whole, int& minutes, int& seconds) {
  double arcSeconds = std::fabs(degrees) * 3600.0;
  double rounded = std::nearbyint(arcSeconds);
  auto total = static_cast<long long>(rounded);
  whole = static_cast<int>(total / 3600);
  minutes = static_cast<int>(total / 60 % 60);
  seconds = static_cast<int>(total % 60);
  return std::fabs(arcSeconds - rounded) < 1e-6;
}

}  // namespace

bool SiteFromCommandLine(const CommandLineSite& given, RequestSite& site, std::string& problem) {
  std::string name;
  for (std::size_t i = 0; i < given.Name.size();) {
    char32_t c = 0;
    std::size_t n = Utf8SequenceLength(given.Name, i, c);
    std::uint8_t byte = 0;
    if (n == 0 || c < 0x20 || !UnicodeToCp437(c, byte)) {
      problem = "the name has a character a site name cannot hold";
      return false;
    }
    name.push_back(static_cast<char>(byte));
    i += n;
  }
  if (name.size() > 20) {
    problem = "the name is longer than 20 characters";
    return false;
  }
  int latD = 0, latM = 0, latS = 0, lonD = 0, lonM = 0, lonS = 0;
  bool exact = DegreeFields(given.LatitudeDegrees, latD, latM, latS);
  // West of Greenwich as the file writes it; 180-360 east is west too.
  double east =
      given.LongitudeDegrees > 180.0 ? given.LongitudeDegrees - 360.0 : given.LongitudeDegrees;
  exact = DegreeFields(east, lonD, lonM, lonS) && exact;
  long long height = std::llround(given.HeightMetres);
  char line[64];
  std::snprintf(line, sizeof line, "%-20.20s00 %02d %02d %02d %c %03d %02d %02d %c %4lld",
                name.c_str(), latD, latM, latS, given.LatitudeDegrees < 0.0 ? 'S' : 'N', lonD, lonM,
                lonS, east < 0.0 ? 'W' : 'E', height);
  site = RequestSiteOf(ReadSiteLine(line));
  if (!exact) {
    site.Latitude = DegreesToRadians(given.LatitudeDegrees);
    site.Longitude = DegreesToRadians(east < 0.0 ? 360.0 - (-east) : east);
  }
  if (given.HeightMetres != static_cast<double>(height)) site.HeightKm = given.HeightMetres * 0.001;
  return true;
}

void ElementSetsFromText(std::string_view bytes, const std::string& sourceFile,
                         std::vector<RequestElementSet>& sets, WorkerPool* pool) {
  std::vector<std::string_view> lines = TextLines(bytes);
  // Entries end with the one that holds the last line that is not blank.
  std::size_t used = lines.size();
  while (used > 0 && IsBlank(lines[used - 1])) --used;
  const std::size_t before = sets.size(), entries = (used + 2) / 3;
  sets.resize(before + entries);
  auto lineAt = [&](std::size_t k) { return k < lines.size() ? lines[k] : std::string_view(); };
  auto readEntry = [&](std::size_t entry) {
    const std::size_t first = 3 * entry;
    RequestElementSet& set = sets[before + entry];
    // A control character in a name would act on the terminal wherever the
    // name is printed; it reads as a blank, as in OMM names.
    std::string name = ControlsBlanked(lineAt(first));
    set.ReportName = name;
    // Padded to its 11 columns, as the catalogue pads it, so the report's
    // columns stay in place for names written without trailing blanks.
    while (set.ReportName.Size() < 11) set.ReportName.Append(' ');
    set.Name = std::string(Trimmed(name));
    set.Line1 = lineAt(first + 1);
    set.Line2 = lineAt(first + 2);
    set.Catalogue = std::string(set.Line1.Columns(3, 5));
    set.SourceFile = sourceFile;
    set.FirstLine = static_cast<int>(first + 1);
    // Lines that do not read as numbers leave the set without an epoch.
    if (!MeanElementsFromLines(set.Line1.View(), set.Line2.View(), set.Numbers))
      set.Numbers.EpochJulian = std::nan("");
  };
  // A whole catalogue is read on every core; a few entries are not worth it.
  if (pool && entries >= 1000) {
    pool->Run(entries, readEntry);
  } else {
    for (std::size_t entry = 0; entry < entries; ++entry) readEntry(entry);
  }
}

ElementSourceRead ElementSetsFromSource(std::string_view bytes, const std::string& sourceName,
                                        std::vector<RequestElementSet>& sets, WorkerPool* pool) {
  ElementSourceRead read;
  ElementTextKind kind = RecogniseElementText(bytes);
  if (kind == ElementTextKind::OmmCsv || kind == ElementTextKind::OmmXml ||
      kind == ElementTextKind::OmmJson) {
    ElementReadResult omm = ReadElementText(bytes, sourceName);
    read.FromOmm = true;
    read.Added = omm.Sets.size();
    for (RequestElementSet& set : omm.Sets) sets.push_back(std::move(set));
    for (const ElementReadError& error : omm.Errors)
      read.Errors.push_back(DescribeReadError(error, sourceName));
    return read;
  }
  std::size_t before = sets.size();
  ElementSetsFromText(bytes, sourceName, sets, pool);
  read.Added = sets.size() - before;
  // Entries by position, as the catalogue reads them, unless that puts an
  // element line out of its place while pairs of lines read cleanly: sets
  // without name lines, or a list under a heading, as services also give
  // them, would otherwise be taken apart one line off.
  bool misplaced = false;
  for (std::size_t k = before; k < sets.size(); ++k)
    misplaced = misplaced || sets[k].Line1.View().substr(0, 2) != "1 " ||
                sets[k].Line2.View().substr(0, 2) != "2 ";
  if (misplaced && kind == ElementTextKind::TwoLine) {
    ElementReadResult pairs = ReadElementText(bytes, sourceName);
    if (!pairs.Sets.empty() && pairs.Errors.empty()) {
      sets.resize(before);
      for (RequestElementSet& set : pairs.Sets) {
        // As the positional reading fills them.
        set.Numbers = MeanElements{};
        if (!MeanElementsFromLines(set.Line1.View(), set.Line2.View(), set.Numbers))
          set.Numbers.EpochJulian = std::nan("");
        sets.push_back(std::move(set));
      }
      read.Added = pairs.Sets.size();
    }
  }
  return read;
}

namespace {

bool NamesExactly(std::string_view item, const RequestElementSet& set) {
  bool number =
      !Trimmed(set.Catalogue).empty() && SameCaseAside(Unpadded(item), Unpadded(set.Catalogue));
  if (!number) {
    std::int64_t asked = ItemNumber(item);
    number = asked >= 0 && asked == SetNumber(set);
  }
  return number || SameCaseAside(item, set.Name);
}

// The name begins with the item, a word of its own: a blank, a bracket or a
// hyphen after it ("NOAA" in "NOAA 15", never in "NOAAX").
bool BeginsName(std::string_view item, const RequestElementSet& set) {
  std::string_view name = set.Name;
  if (item.empty() || name.size() <= item.size()) return false;
  if (!SameCaseAside(item, name.substr(0, item.size()))) return false;
  char next = name[item.size()];
  return next == ' ' || next == '(' || next == '[' || next == '-';
}

std::string ChosenName(const RequestElementSet& set) {
  std::string name = ElementSetName(set);
  std::string number = Cp437TextAsUtf8(Trimmed(set.Catalogue));
  return number.empty() ? name : name + " (" + number + ")";
}

}  // namespace

bool SelectElementSets(const std::vector<RequestElementSet>& all,
                       const std::vector<std::string>& items,
                       std::vector<RequestElementSet>& chosen, std::string& unmatched,
                       std::vector<std::string>* prefixChoices) {
  chosen.clear();
  if (items.empty()) {
    chosen = all;
    return true;
  }
  std::vector<bool> used(items.size(), false);
  std::vector<bool> exact(items.size(), false);
  for (std::size_t k = 0; k < items.size(); ++k)
    for (const RequestElementSet& set : all) exact[k] = exact[k] || NamesExactly(items[k], set);
  std::vector<std::string> choices(items.size());
  for (const RequestElementSet& set : all) {
    bool take = false;
    for (std::size_t k = 0; k < items.size(); ++k) {
      std::string_view item = items[k];
      bool named = exact[k] ? NamesExactly(item, set) : BeginsName(item, set);
      if (named) {
        used[k] = true;
        take = true;
        if (!exact[k]) choices[k] += (choices[k].empty() ? "" : ", ") + ChosenName(set);
      }
    }
    if (take) chosen.push_back(set);
  }
  if (prefixChoices)
    for (std::size_t k = 0; k < items.size(); ++k)
      if (!choices[k].empty()) prefixChoices->push_back("'" + items[k] + "' chooses " + choices[k]);
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (!used[k]) {
      unmatched = items[k];
      return false;
    }
  }
  return true;
}

bool StandardMagnitudesFromText(std::string_view bytes, const std::vector<RequestElementSet>& sets,
                                std::vector<double>& magnitudes, int& badLine) {
  std::vector<std::pair<std::int64_t, double>> known;
  // Editors that save UTF-8 may put a byte order mark first.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::vector<std::string_view> lines = TextLines(bytes);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string_view line = lines[k];
    std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line = line.substr(first);
    std::size_t end = line.find_first_of(" \t");
    std::string_view number = line.substr(0, end);
    std::int64_t catalogue = ItemNumber(number);
    std::string rest(end == std::string_view::npos ? std::string_view() : line.substr(end));
    std::size_t from = rest.find_first_not_of(" \t");
    std::string magnitude = from == std::string::npos
                                ? std::string()
                                : rest.substr(from, rest.find_first_of(" \t", from) - from);
    char* stop = nullptr;
    double value = magnitude.empty() ? 0.0 : std::strtod(magnitude.c_str(), &stop);
    if (catalogue < 0 || magnitude.empty() || *stop != '\0' || !std::isfinite(value) ||
        std::fabs(value) > 99.0 ||
        magnitude.find_first_not_of("0123456789+-.") != std::string::npos) {
      badLine = static_cast<int>(k + 1);
      return false;
    }
    known.emplace_back(catalogue, value);
  }
  magnitudes.assign(sets.size(), std::nan(""));
  for (std::size_t k = 0; k < sets.size(); ++k) {
    std::int64_t number = SetNumber(sets[k]);
    // The last line for a number wins, as a later correction would.
    for (const auto& [catalogue, value] : known)
      if (number >= 0 && catalogue == number) magnitudes[k] = value;
  }
  return true;
}

std::vector<bool> SetsNamedBy(const std::vector<RequestElementSet>& all, const std::string& item) {
  std::vector<bool> named(all.size(), false);
  std::vector<RequestElementSet> chosen;
  std::string unmatched;
  if (!SelectElementSets(all, {item}, chosen, unmatched)) return named;
  // The chosen sets are copies in file order: each is the next one alike.
  std::size_t k = 0;
  for (const RequestElementSet& set : chosen) {
    while (k < all.size() &&
           !(all[k].SourceFile == set.SourceFile && all[k].FirstLine == set.FirstLine &&
             all[k].Name == set.Name && all[k].Line1.View() == set.Line1.View() &&
             all[k].Line2.View() == set.Line2.View()))
      ++k;
    if (k < all.size()) named[k++] = true;
  }
  return named;
}

bool ChecksumFails(const RequestElementSet& set) {
  // The test may blank a "+" in column 60; the set is used as read.
  ElementLineText line1 = set.Line1;
  return !ElementChecksumsOk(line1, set.Line2);
}
