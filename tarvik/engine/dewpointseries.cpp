#include "dewpointseries.h"

#include "storedhumidities.h"

void DewPointSeries::Update(const CTarvikDoc& doc, int count) {
    if (values_.empty())
        values_.assign(static_cast<std::size_t>(CTarvikDoc::kChannels) * CTarvikDoc::kSlots,
                       CTarvikDoc::kNoValue);
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        double* series = values_.data() + static_cast<std::size_t>(k) * CTarvikDoc::kSlots;
        for (int i = valid_; i < count; ++i) series[i] = StoredDewPoint(doc, k, i);
    }
    if (count > valid_) valid_ = count;
}

void DewPointSeries::UpdateSlot(const CTarvikDoc& doc, int slot) {
    if (slot < valid_) valid_ = slot;  // stored anew: a reset's slot 0
    Update(doc, slot + 1);
}

const double* DewPointSeries::Series(int k) const {
    static const std::vector<double> kEmpty(CTarvikDoc::kSlots, CTarvikDoc::kNoValue);
    if (values_.empty()) return kEmpty.data();
    return values_.data() + static_cast<std::size_t>(k) * CTarvikDoc::kSlots;
}
