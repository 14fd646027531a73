#pragma once
// The numbers of a two-line element set, read in full precision from its
// columns into the record the SGP4/SDP4 model is prepared from.
#include <string_view>

#include "model/MeanElements.h"

// False when the lines do not have the two-line layout (line numbers, blanks
// and points in their columns, lengths), when a number field does not read as
// a number, or when the two catalogue numbers differ. Characters past column
// 69 are ignored; the checksums are not tested here. Catalogue numbers may be
// in the Alpha-5 form (a letter A-Z other than I and O for the leading digits).
bool MeanElementsFromLines(std::string_view line1, std::string_view line2, MeanElements& out);

// Julian date (UTC) of a two-line epoch: four-digit year and day of year,
// 1.0 being January 1, 0 h.
double ElementEpochJulian(int year, double dayOfYear);
