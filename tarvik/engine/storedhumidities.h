#pragma once

#include "humidityparameters.h"
#include "psychrometry.h"
#include "tarvikdoc.h"

// Computes the humidities of the stored samples in slots first..last-1 from
// their temperatures, with the humidity settings given, as the acquisition
// run computes those of a live sample: every channel that holds a reading
// gets its psychrometric humidity against the wet channel of the same slot
// (NaN where that slot has no wet reading); a channel without a reading has
// no humidity. For samples that come back without their humidities (a
// restored journal).
void ComputeStoredHumidities(CTarvikDoc& doc, const HumidityParameters& settings, int first,
                             int last);

// The dew point of channel k in slot from its stored temperature and
// humidity; CTarvikDoc::kNoValue where there is none.
double StoredDewPoint(const CTarvikDoc& doc, int k, int slot);

// The psychrometer the settings describe.
psychrometry::PsychrometerParameters PsychrometerOf(const HumidityParameters& settings);
