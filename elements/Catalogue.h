#pragma once
#include "host/Files.h"

void LoadCatalogue();
// The "Select Satellite Database" box on lines 1-3, from the cursor.
void WriteCatalogueTitle();
// Reads the entries of an open element file into the catalogue (at most 162).
void ReadCatalogueEntries(TextFile& file);
// Prepares catalogue entry i for the orbit model.
void PrepareElements(int i);
