#pragma once
// One element set as every reader gives it (two-line files and OMM objects
// alike): the texts the report shows, the two element lines, and the same set
// as numbers for the models prepared from them.
#include <string>

#include "base/FixedText.h"
#include "model/MeanElements.h"

struct RequestElementSet {
  FixedText<11> ReportName;  // the 11 columns the report and the selection show
  std::string Name;          // the whole name line, trimmed
  FixedText<69> Line1;  // the two element lines as read (an OMM object: formed from its numbers)
  FixedText<69> Line2;
  std::string Catalogue;   // catalogue number as text: five columns, or more digits from OMM
  std::string SourceFile;  // where it was read, for messages
  int FirstLine = 0;       // line number of its name line in that file (1-based), 0 unknown
  MeanElements Numbers;    // the same set as numbers (SGP4 is prepared from these)
  bool FromOmm = false;
};
