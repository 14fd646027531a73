#pragma once
// The observing time interval and observing conditions screens.
#include "model/WindowText.h"

void AskObservingWindow();
void AskObservingConditions();
