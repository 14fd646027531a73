#pragma once
// Element sets as the element services give them today: two-line text, or
// the Orbit Mean-elements Message (OMM) as CSV, XML or JSON. Every reader
// takes the bytes of a whole file (or a fetched body) and gives one
// RequestElementSet per object, with the objects it could not read named
// beside them, so one broken object never hides the others.
//
// An OMM object fills Numbers exactly from its values; its Line1/Line2 are
// formed from the same numbers in the two-line columns (rounded to them,
// with checksums), because the SGP model and the reports read lines.
//
// Catalogue numbers in formed lines (columns 3-7 of both lines):
//   0-99999        five digits with leading zeros ("00005");
//   100000-339999  Alpha-5: a letter for the ten-thousands (A = 10 ... Z = 33,
//                  I and O skipped) and four digits ("A0000" = 100000);
//   340000 and up  no two-line form exists: the columns hold "*****", which
//                  no reader takes for a number. Numbers.CatalogueNumber and
//                  Catalogue keep the real number.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/FixedText.h"
#include "elements/ElementSetRecord.h"
#include "model/MeanElements.h"

enum class ElementTextKind { Unknown, TwoLine, OmmCsv, OmmXml, OmmJson };

// "two-line element sets", "OMM CSV", "OMM XML", "OMM JSON" or "unknown".
std::string_view ElementTextKindName(ElementTextKind kind);

// Recognised from the content alone, never from a file name: an XML document
// whose root is <ndm> or <omm>, a JSON array or object, a CSV header row of
// OMM keywords, or lines beginning "1 " and "2 ".
ElementTextKind RecogniseElementText(std::string_view bytes);

// One object that could not be read.
struct ElementReadError {
  std::string Object;  // its name and catalogue number where known, else "object N"
  int Line = 0;        // line of the file (CSV: row) where it starts, 0 unknown
  std::string Reason;
};

struct ElementReadResult {
  ElementTextKind Kind = ElementTextKind::Unknown;
  std::vector<RequestElementSet> Sets;   // in file order
  std::vector<ElementReadError> Errors;  // in file order
};

// "FILE: line 3: VANGUARD 1 (5): no MEAN_MOTION"; the line is left out when unknown.
std::string DescribeReadError(const ElementReadError& error, std::string_view sourceName);

// Reads whatever RecogniseElementText finds; Unknown gives no sets and one
// error. sourceName goes into every set's SourceFile.
ElementReadResult ReadElementText(std::string_view bytes, std::string_view sourceName);

ElementReadResult ReadOmmCsv(std::string_view bytes, std::string_view sourceName);
ElementReadResult ReadOmmXml(std::string_view bytes, std::string_view sourceName);
ElementReadResult ReadOmmJson(std::string_view bytes, std::string_view sourceName);

// The check a fetched body must pass before it is used or cached: element
// sets or OMM, with at least one object read. On failure the reason says why
// ("neither element sets nor OMM", or the first object's error).
bool ElementTextUsable(std::string_view bytes, std::string& reason);

// Whether a fetched text ends where its format ends: the last two-line
// entry with both its lines whole (69 columns), an XML or JSON document
// closed, the last CSV row with every field of the header. A body cut short
// by a closed connection fails it (reason: "the last entry is cut short").
bool ElementTextComplete(std::string_view bytes, std::string& reason);

// The two element lines of a set given as numbers. designator is the
// international designator of columns 10-17 ("98067A"), blank when empty;
// epochYear (1957-2056) and epochDay (day of year, 1.0 = 1 January 0 h) give
// columns 19-32. Fields wider than their columns (a mean motion of 100 or
// more, an eccentricity that rounds to 1, ...) make it fail with the reason.
// Element set numbers keep their last four digits, revolution numbers their
// last five, as the columns hold them.
bool FormElementLines(const MeanElements& numbers, std::string_view designator, int epochYear,
                      double epochDay, FixedText<69>& line1, FixedText<69>& line2,
                      std::string& reason);

// Columns 3-7 for a catalogue number, by the rule at the top of this file.
FixedText<5> CatalogueColumns(std::int64_t catalogueNumber);

// The line checksum of columns 1-68: digits at their value, each "-" as 1.
int LineChecksum(std::string_view line);
