/*
 * SelectSatellites runs after the catalogue is loaded, before the window questions.
 */
#pragma once
#include <cstdint>

void SelectSatellites();
void DrawSelectionPage();
void DrawSelectionRow(std::int16_t i, bool highlighted);
