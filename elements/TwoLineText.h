#pragma once
// Two-line element text from a byte buffer (a file read whole, or a fetched
// body) into the element-set records of a request.
//
// Lines end at CR LF, CR or LF; a Ctrl-Z ends the text. A line beginning
// "1 " followed by one beginning "2 " is an element set; the non-blank line
// just before it, if it is not itself an element line, is its name line (a
// leading "0 ", as some services write it, is dropped). Lines that are none
// of these, such as the header of a master file, are passed over.
// Checksums are not checked here, as in the catalogue: ElementChecksumsOk
// does that where it is wanted.
#include <string_view>

#include "elements/Omm.h"
#include "model/MeanElements.h"

ElementReadResult ReadTwoLineText(std::string_view bytes, std::string_view sourceName);

// The numbers of one two-line set, read from its columns (Alpha-5 catalogue
// numbers included). False when the lines are not in the two-line layout
// (line numbers, blank and point columns, lengths) or a field is not a
// number, or the two lines name different satellites.
bool TwoLineNumbers(std::string_view line1, std::string_view line2, MeanElements& numbers);
