#pragma once
// zenplan --init DIR: a new working directory holding everything a first run
// needs, taken from the installed sample data.
#include <ostream>
#include <string>

// Makes dir (with its parents) and writes into it the sample sites, element
// sets and master file, a ZENPLAN.CFG and a ZENRENEW.CFG whose drive and
// directory lines are blank (so the data is found in dir itself), then one
// line on out saying how to start. Refuses, writing nothing, when any of
// those files exists already. Returns the exit code: 0, or the run-time
// error number of the failure (2 sample data not found, 3 path not found,
// 5 a file exists or access denied, 101 disk write error), after one line on
// err naming the file and the reason.
int InitDirectory(const std::string& dir, std::ostream& out, std::ostream& err);

// The same from a given sample directory.
int InitDirectoryFrom(const std::string& sampleDir, const std::string& dir, std::ostream& out,
                      std::ostream& err);

// Where the sample data lies: beside the installed program
// (<executable dir>/../share/zenplan/sample), or, for a program run from its
// build tree, the source's sample directory. Empty when neither is there.
std::string SampleDirectory();
