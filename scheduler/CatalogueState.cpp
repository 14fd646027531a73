/*
 * Holds the catalogue and selection page shared across screens, and empties them together.
 */
#include "scheduler/CatalogueState.h"

SatelliteCatalogue Catalogue;
LoadedElementSet LoadedElements;
SelectionState Selection;

void ResetCatalogueState() {
  Catalogue = SatelliteCatalogue{};
  LoadedElements = LoadedElementSet{};
  Selection = SelectionState{};
}
