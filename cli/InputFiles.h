#pragma once
// The batch run's input files, read at ordinary host paths: the observer
// database into request sites, the element files into request element sets
// (every entry, no limit), and the --select choice among them.
#include <string>
#include <string_view>
#include <vector>

#include "base/TextLines.h"
#include "search/Schedule.h"
#include "search/WorkerPool.h"

struct FileError {
  int Code = 0;        // the run-time error number: 2 not found, 5 access denied, ...
  std::string Reason;  // as the system words it
};

// The whole file (a FIFO or standard input too), at most the input size
// limit; false with the error when it cannot be opened or read, or is larger.
bool ReadInputFile(const std::string& path, std::string& bytes, FileError& error);

struct SiteLineError {
  int LineNumber = 0;      // 1-based; 0: the file holds no site line at all
  std::string_view Field;  // what cannot be read
};
// Every site line in file order; blank lines are no sites. False at the
// first line that cannot be read, or when there is no site at all.
bool SitesFromText(std::string_view bytes, std::vector<RequestSite>& sites, SiteLineError& error);

struct CommandLineSite;
// A --site as the site line a file would hold for it: a position of whole
// seconds of arc gives the very values that line gives; finer ones are
// kept as given (the texts rounded to the second). False when the name has
// a character code page 437 lacks or is longer than 20 characters.
bool SiteFromCommandLine(const CommandLineSite& given, RequestSite& site, std::string& problem);

// Every entry in file order, three lines each by position. Blank lines
// after the last entry are no entries; an entry cut short at the end of
// the file has empty lines. With a pool, the entries are read on its
// workers (the same sets in the same order).
void ElementSetsFromText(std::string_view bytes, const std::string& sourceFile,
                         std::vector<RequestElementSet>& sets, WorkerPool* pool = nullptr);
// What one element source (a file, or a fetched body) gave.
struct ElementSourceRead {
  std::size_t Added = 0;            // sets appended
  bool FromOmm = false;             // the source is OMM (CSV, XML or JSON)
  std::vector<std::string> Errors;  // objects left out: "SOURCE: line 3: NAME (5): no EPOCH"
};
// Element sets from the bytes of one source, in the format their content
// shows (never the name): OMM CSV, XML or JSON object by object, where one
// object that cannot be read is described and the others are taken; any
// other text as two-line entries by position, as ElementSetsFromText, or,
// where that puts element lines out of place, as pairs of element lines
// with the name line before each where there is one (a heading passed over).
ElementSourceRead ElementSetsFromSource(std::string_view bytes, const std::string& sourceName,
                                        std::vector<RequestElementSet>& sets,
                                        WorkerPool* pool = nullptr);

// Items are catalogue numbers (the five columns, leading blanks or zeros
// aside, Alpha-5 included, and numbers of any size from OMM; a number names
// its set in either form, "A0001" and "100001" alike) or names (the whole name line, letter case
// aside). The sets any item names, in file order; an empty list chooses
// every set. An item that names no set exactly is taken as the beginning
// of a name: it chooses every set whose name begins with it followed by a
// blank, a bracket or a hyphen ("NOAA" chooses "NOAA 15", "ISS" chooses
// "ISS (ZARYA)"); prefixChoices (when given) gets one line for each such
// item naming what it chose. False with the first item that names none.
bool SelectElementSets(const std::vector<RequestElementSet>& all,
                       const std::vector<std::string>& items,
                       std::vector<RequestElementSet>& chosen, std::string& unmatched,
                       std::vector<std::string>* prefixChoices = nullptr);
// A magnitudes file: lines "CATALOGUE MAGNITUDE [anything]", blank lines
// and "#" comments aside. By set, the standard magnitude its catalogue
// number has there (not a number where none). False at the first line that
// does not read, with its number.
bool StandardMagnitudesFromText(std::string_view bytes, const std::vector<RequestElementSet>& sets,
                                std::vector<double>& magnitudes, int& badLine);
// For each set, whether the one item names it, as SelectElementSets reads
// items among all of them.
std::vector<bool> SetsNamedBy(const std::vector<RequestElementSet>& all, const std::string& item);
// True when the set's element lines fail their checksum test.
bool ChecksumFails(const RequestElementSet& set);
