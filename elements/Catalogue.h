#pragma once
#include "host/Files.h"

void LoadCatalogue();
// Reads the entries of an open element file into the catalogue (at most 162).
void ReadCatalogueEntries(TextFile& file);
// Prepares catalogue entry i for the orbit model.
void PrepareElements(int i);
