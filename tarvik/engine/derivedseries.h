#pragma once

#include <vector>

#include "humidityparameters.h"
#include "shownquantity.h"
#include "tarvikdoc.h"

// The series a session derives from its store's temperatures: the relative
// humidities (kept in the store's humidity series) and the dew points, by
// derived_values' rules and the humidity parameters in force when each
// sample was taken. They follow the store they belong to: whoever replaces
// or clears the store, or changes the parameters, derives them again.
// Dew points cost a root search each: they are worked out when first read
// (a day's store in about half a second) and then sample by sample.
class DerivedSeries {
public:
    explicit DerivedSeries(CTarvikDoc& doc);

    // Slots first..last-1 with parameters; without a usable wet channel
    // (the tool without --wet) every derived value is none.
    void Derive(const HumidityParameters& parameters, int first, int last);
    void DeriveSlot(const HumidityParameters& parameters, int slot) {
        Derive(parameters, slot, slot + 1);
    }

    // The same for slots 0..count-1, each with the parameters it was taken with.
    void Derive(const HumidityHistory& history, int count);
    // The store's humidities were derived elsewhere (a journal's restore)
    // for slots 0..count-1: the dew points follow them.
    void HumiditiesReplaced(int count);

    const double* Humidities(int channel) const { return doc_.Humidities(channel); }
    // Valid for the slots derived so far.
    const double* DewPoints(int channel) const;
    // The series of the quantity: temperatures, humidities or dew points.
    const double* Series(ShownQuantity quantity, int channel) const;

private:
    void CatchUpDewPoints() const;

    CTarvikDoc& doc_;
    int derived_ = 0;  // slots derived since the store was last replaced
    // kChannels x kSlots, channel-major, taken when first read; the first
    // dewValid_ slots are worked out.
    mutable std::vector<double> dewPoints_;
    mutable int dewValid_ = 0;
};

// The humidities of a store that no session holds (a file the tool analyses):
// slots first..last-1 by the same rules.
void DeriveHumidities(CTarvikDoc& doc, const HumidityParameters& parameters, int first, int last);
void DeriveHumidities(CTarvikDoc& doc, const HumidityHistory& history, int count);
