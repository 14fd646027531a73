/*
 * Declares the update offer LoadCatalogue makes before its file picker opens.
 */
#pragma once
void OfferUpdate();
