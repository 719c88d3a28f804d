#pragma once

#include <vector>

#include "tarvikdoc.h"

// The dew points of the stored samples, for the chart's dew point mode:
// one series per channel beside the store's temperatures and humidities,
// CTarvikDoc::kNoValue where a slot has none. Made from the store on demand
// (its memory is taken only once the mode is used) and kept up to date
// sample by sample; whoever changes the store otherwise (a reset, an opened
// file) calls Invalidate().
class DewPointSeries {
public:
    // Brings the series up to the store's first `count` slots: slots from
    // the first not yet computed; all of them after Invalidate().
    void Update(const CTarvikDoc& doc, int count);
    // The slot of a newly stored sample (and any before it not yet computed).
    void UpdateSlot(const CTarvikDoc& doc, int slot);
    void Invalidate() { valid_ = 0; }

    // Channel k's series; valid up to the count last updated.
    const double* Series(int k) const;
    int ValidCount() const { return valid_; }

private:
    std::vector<double> values_;  // kChannels x kSlots, channel-major
    int valid_ = 0;
};
