#pragma once
// The schedule report: site header, element-set block and pass lines, to the
// screen and, when configured, to SCHEDULE.OUT.
#include <string_view>

void WriteSiteHeader();
void WriteElementSetBlock();
void WritePassLine(int i, double riseTime, double closestTime, double closestAzimuth,
                   double closestElevation, double setTime);
// One report line to the screen and, when configured, to the report file.
void WriteReportLine(std::string_view line);
