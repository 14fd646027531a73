// Stand-ins for the steps of a run that are not built yet, so that the
// program links. Whoever builds a step deletes its stand-in here.
#include "console/FieldEditor.h"
#include "console/FilePicker.h"
#include "elements/Catalogue.h"
#include "elements/Launcher.h"
#include "elements/Selection.h"
#include "model/Observer.h"
#include "model/Sgp.h"
#include "scheduler/ObserverDatabase.h"
#include "scheduler/PassSearch.h"
#include "scheduler/Report.h"
#include "scheduler/WindowScreens.h"

// ---- file picker, field editor, window screens ----
void PickFile(std::string_view, FixedText<30>&) {}
void EditField(std::uint8_t, std::string_view, std::string_view, FixedText<16>&) {}
void AskObservingWindow() {}
FixedText<16> DefaultWindowText(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) { return {}; }
double WindowTextToJulian(std::string_view) { return 0.0; }
void AskObservingConditions() {}

// ---- observer database, catalogue, selection, launcher ----
void SelectObserverDatabase() {}
bool ReadNextSite() { return false; }
void SetSiteFromLine(std::string_view) {}
void LoadCatalogue() {}
void ReadCatalogueEntries(TextFile&) {}
void PrepareElements(int) {}
void SelectSatellites() {}
void DrawSelectionPage() {}
void DrawSelectionRow(std::int16_t, bool) {}
void OfferUpdate() {}

// ---- report ----
void WriteSiteHeader() {}
void WriteElementSetBlock() {}
void WritePassLine(int, double, double, double, double, double) {}
void WriteReportLine(std::string_view) {}

// ---- pass search ----
double ElevationAt(double) { return 0.0; }
double Brent(double, double, double, double, double& xmin) { xmin = 0.0; return 0.0; }
double TransferSign(double a, double) { return a; }
void FindClosestApproach(double, double, double&, double&, double&) {}
double ZBrent(double, double, double) { return 0.0; }
void TurnSpinner() {}
void ScheduleSite() {}
bool SearchPass(int) { return false; }
void InsertPass(std::int16_t) {}
