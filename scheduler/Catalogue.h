#pragma once
#include <string_view>

#include "base/FixedText.h"
#include "host/Files.h"

// The element file is chosen in directory (drive and directory as one
// prefix), starting from and leaving its name in elementFileName, and read.
void LoadCatalogue(std::string_view directory, FixedText<30>& elementFileName);
// The "Select Satellite Database" box on lines 1-3, from the cursor.
void WriteCatalogueTitle();
// Reads the entries of an open element file into the catalogue (at most 162).
void ReadCatalogueEntries(TextFile& file);
// Prepares catalogue entry i for the orbit model.
void PrepareElements(int i);
