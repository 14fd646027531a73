#include "scheduler/CatalogueState.h"

SatelliteCatalogue Catalogue;
SelectionState Selection;

void ResetCatalogueState() {
  Catalogue = SatelliteCatalogue{};
  Selection = SelectionState{};
}
