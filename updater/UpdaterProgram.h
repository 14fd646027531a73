#pragma once
// The course of an updater run: start-up screen and configuration, one
// question per element file of the data directory, the closing line.

// Program entry: start-up, every .TLE file of the data directory, the
// closing line. Ends the program itself (exit code 0 on every orderly end).
void UpdateAllFiles();
// Start-up box and help text, ZENRENEW.CFG, opening of the master file and
// the count of its header lines. Ends the program when an input is missing.
void UpdaterStartup();
void UpdaterFinish();
