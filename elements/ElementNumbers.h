#pragma once
// The numbers of a two-line element set, read in full precision from its
// columns into the record the SGP4/SDP4 model is prepared from.
#include <cstdint>
#include <string_view>

#include "base/FixedText.h"
#include "model/MeanElements.h"

// Catalogue numbers in five columns: five digits up to 99999, then the
// Alpha-5 form, a letter for the ten-thousands (A = 10 ... Z = 33, I and O
// left out) and four digits, up to 339999. The one codec of every reader
// and writer.
//
// The number a text names: digits (up to nine, blanks around allowed), or a
// letter and four digits; -1 for anything else.
std::int64_t Alpha5Number(std::string_view text);
// The five columns of a number; "*****" for one they cannot hold.
FixedText<5> Alpha5Columns(std::int64_t number);

// False when the lines do not have the two-line layout (line numbers, blanks
// and points in their columns, lengths), when a number field does not read as
// a number, or when the two catalogue numbers differ. Characters past column
// 69 are ignored; the checksums are not tested here. Catalogue numbers may be
// in the Alpha-5 form (a letter A-Z other than I and O for the leading digits).
bool MeanElementsFromLines(std::string_view line1, std::string_view line2, MeanElements& out);

// Julian date (UTC) of a two-line epoch: four-digit year and day of year,
// 1.0 being January 1, 0 h.
double ElementEpochJulian(int year, double dayOfYear);
