#pragma once
#include <string_view>

void SelectObserverDatabase();
// Reads the next line of ObserverFile into Site and the model's site values,
// and writes the site header. Returns false for an empty or all-blank line,
// which is not a site (no header is written for it).
bool ReadNextSite();
// The line rules alone: sets Site and the model's site values from one line.
void SetSiteFromLine(std::string_view line);
