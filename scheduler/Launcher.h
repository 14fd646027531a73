/*
 * Asks whether to run the updater; yes ends by clearing the screen.
 */
#pragma once
void OfferUpdate();
