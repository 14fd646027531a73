#pragma once
// Where each field of the two element lines stands, in one place for every
// reader: the SGP4/SDP4 numbers (MeanElementsFromLines) and the SGP model's
// own reading (ReadElementLines, through the adapter below) both take their
// field texts from TwoLineColumnsOf.
#include <cstddef>
#include <string_view>

#include "model/Sgp.h"

// Each field's text as it stands in its columns, shorter where a line ends
// (empty past its end).
struct TwoLineFields {
  // Line 1.
  std::string_view LineNumber1;             // column 1
  std::string_view Catalogue1;              // columns 3-7, five digits or Alpha-5
  std::string_view Classification;          // column 8
  std::string_view Epoch;                   // columns 19-32, YYDDD.DDDDDDDD
  std::string_view EpochYear;               // columns 19-20
  std::string_view EpochDay;                // columns 21-32
  std::string_view MeanMotionDot;           // columns 34-43, rev/day^2 (n-dot / 2)
  std::string_view MeanMotionDdotMantissa;  // columns 45-50, sign and five digits
  std::string_view MeanMotionDdotExponent;  // columns 51-52
  std::string_view DragMantissa;            // columns 54-59 (B*), sign and five digits
  std::string_view DragExponent;            // columns 60-61
  std::string_view EphemerisType;           // column 63
  std::string_view ElementSetNumber;        // columns 65-68
  // Line 2.
  std::string_view Catalogue2;    // columns 3-7
  std::string_view Inclination;   // columns 9-16, degrees
  std::string_view Node;          // columns 18-25, degrees
  std::string_view Eccentricity;  // columns 27-33, behind an implied point
  std::string_view Perigee;       // columns 35-42, degrees
  std::string_view MeanAnomaly;   // columns 44-51, degrees
  std::string_view MeanMotion;    // columns 53-63, rev/day
  std::string_view Revolution;    // columns 64-68
};

// Columns first .. first + width - 1 (1-based) of the line, shorter where it
// ends.
inline std::string_view LineColumns(std::string_view line, std::size_t first, std::size_t width) {
  if (first < 1 || first > line.size()) return {};
  return line.substr(first - 1, width);
}

inline TwoLineFields TwoLineColumnsOf(std::string_view line1, std::string_view line2) {
  TwoLineFields f;
  f.LineNumber1 = LineColumns(line1, 1, 1);
  f.Catalogue1 = LineColumns(line1, 3, 5);
  f.Classification = LineColumns(line1, 8, 1);
  f.Epoch = LineColumns(line1, 19, 14);
  f.EpochYear = LineColumns(line1, 19, 2);
  f.EpochDay = LineColumns(line1, 21, 12);
  f.MeanMotionDot = LineColumns(line1, 34, 10);
  f.MeanMotionDdotMantissa = LineColumns(line1, 45, 6);
  f.MeanMotionDdotExponent = LineColumns(line1, 51, 2);
  f.DragMantissa = LineColumns(line1, 54, 6);
  f.DragExponent = LineColumns(line1, 60, 2);
  f.EphemerisType = LineColumns(line1, 63, 1);
  f.ElementSetNumber = LineColumns(line1, 65, 4);
  f.Catalogue2 = LineColumns(line2, 3, 5);
  f.Inclination = LineColumns(line2, 9, 8);
  f.Node = LineColumns(line2, 18, 8);
  f.Eccentricity = LineColumns(line2, 27, 7);
  f.Perigee = LineColumns(line2, 35, 8);
  f.MeanAnomaly = LineColumns(line2, 44, 8);
  f.MeanMotion = LineColumns(line2, 53, 11);
  f.Revolution = LineColumns(line2, 64, 5);
  return f;
}

// The adapter for the SGP model, whose reading of the fields (blanks read as
// zeros, an unreadable field as 0) must stay bit for bit as it is.
inline LoadedElementSet ReadElementLines(std::string_view line1, std::string_view line2) {
  const TwoLineFields f = TwoLineColumnsOf(line1, line2);
  SgpFieldTexts texts;
  texts.Epoch = f.Epoch;
  texts.MeanMotionRate = f.MeanMotionDot;
  texts.AccelMantissa = f.MeanMotionDdotMantissa;
  texts.AccelExponent = f.MeanMotionDdotExponent;
  texts.DragMantissa = f.DragMantissa;
  texts.DragExponent = f.DragExponent;
  texts.Inclination = f.Inclination;
  texts.Node = f.Node;
  texts.Eccentricity = f.Eccentricity;
  texts.Perigee = f.Perigee;
  texts.MeanAnomaly = f.MeanAnomaly;
  texts.MeanMotion = f.MeanMotion;
  return ReadElementFields(texts);
}
