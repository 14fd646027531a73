#pragma once
// The loaded satellite catalogue and the selection screen's page, one
// instance of each for the run of the full-screen program.
#include <cstdint>

#include "elements/ElementFormat.h"
#include "model/Sgp.h"

constexpr int CatalogueCapacity = 162;

// Arrays are indexed 1..CatalogueCapacity; index 0 is unused.
struct SatelliteCatalogue {
  std::int16_t CatalogueCount = 0;
  NameText11 EntryName[CatalogueCapacity + 1];
  ElementLineText EntryLine1[CatalogueCapacity + 1];
  ElementLineText EntryLine2[CatalogueCapacity + 1];
  std::int16_t EntryColour[CatalogueCapacity + 1] = {};
  bool EntrySelected[CatalogueCapacity + 1] = {};
  std::int16_t SelectedCount = 0;
};

constexpr int SelectionPageSize = 54;

struct SelectionState {
  std::int16_t SelectionPage = 0;
  std::int16_t PageFirstIndex = 0;
  std::int16_t PageEntryCount = 0;
  std::int16_t RowsPerColumn = 1;
};

extern SatelliteCatalogue Catalogue;
extern SelectionState Selection;
// The entry PrepareElements(i) last read, for the orbit model.
extern LoadedElementSet LoadedElements;

void ResetCatalogueState();
