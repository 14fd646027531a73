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
