#pragma once
// Start-up box, help text, ZENPLAN.CFG and SCHEDULE.OUT; the closing line.
#include "host/Files.h"

void StartProgram();
void FinishProgram();
// Reads the seven configuration lines of an open file into Config (missing
// lines give empty texts, cleared flags and offset 0).
void ReadScheduleConfig(TextFile& file);
