#include "derivedseries.h"

#include <algorithm>

#include "derivedvalues.h"

namespace {

constexpr std::size_t kSeriesLength = CTarvikDoc::kSlots;

}  // namespace

void DeriveHumidities(CTarvikDoc& doc, const HumidityParameters& parameters, int first, int last) {
    if (first >= last) return;
    const bool usable = parameters.Usable();
    const double* wet = usable ? doc.Temperatures(parameters.wetChannel) : nullptr;
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        const double* temperatures = doc.Temperatures(k);
        double* humidities = doc.Humidities(k);
        for (int i = first; i < last; ++i)
            humidities[i] = usable
                                ? derived_values::Humidity(k, temperatures[i], wet[i], parameters)
                                : CTarvikDoc::kNoValue;
    }
}

void DeriveHumidities(CTarvikDoc& doc, const HumidityHistory& history, int count) {
    if (history.empty()) {
        HumidityParameters none;
        none.wetChannel = -1;
        DeriveHumidities(doc, none, 0, count);
        return;
    }
    for (std::size_t i = 0; i < history.size(); ++i) {
        const int first = i == 0 ? 0 : history[i].slot;
        const int last = i + 1 < history.size() ? history[i + 1].slot : count;
        DeriveHumidities(doc, history[i].parameters, first, std::min(last, count));
    }
}

DerivedSeries::DerivedSeries(CTarvikDoc& doc) : doc_(doc) {}

void DerivedSeries::Derive(const HumidityParameters& parameters, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, CTarvikDoc::kSlots);
    if (first >= last) return;
    DeriveHumidities(doc_, parameters, first, last);
    // A slot derived anew (a reset's slot 0, a file's whole store) makes
    // every dew point from it on stale; the next sample's own is worked
    // out at once when the series is in use, so the live chart stays cheap.
    if (first < dewValid_) dewValid_ = first;
    if (first == 0) derived_ = 0;
    derived_ = std::max(derived_, last);
    if (!dewPoints_.empty() && dewValid_ == first && last - first == 1) CatchUpDewPoints();
}

void DerivedSeries::Derive(const HumidityHistory& history, int count) {
    DeriveHumidities(doc_, history, count);
    HumiditiesReplaced(count);
}

void DerivedSeries::HumiditiesReplaced(int count) {
    derived_ = std::clamp(count, 0, CTarvikDoc::kSlots);
    dewValid_ = 0;
}

void DerivedSeries::CatchUpDewPoints() const {
    if (dewPoints_.empty())
        dewPoints_.assign(static_cast<std::size_t>(CTarvikDoc::kChannels) * kSeriesLength,
                          CTarvikDoc::kNoValue);
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        const double* temperatures = doc_.Temperatures(k);
        const double* humidities = doc_.Humidities(k);
        double* dewPoints = dewPoints_.data() + static_cast<std::size_t>(k) * kSeriesLength;
        for (int i = dewValid_; i < derived_; ++i)
            dewPoints[i] = derived_values::DewPoint(temperatures[i], humidities[i]);
    }
    dewValid_ = std::max(dewValid_, derived_);
}

const double* DerivedSeries::DewPoints(int channel) const {
    if (dewPoints_.empty() || dewValid_ < derived_) CatchUpDewPoints();
    return dewPoints_.data() + static_cast<std::size_t>(channel) * kSeriesLength;
}

const double* DerivedSeries::Series(ShownQuantity quantity, int channel) const {
    switch (quantity) {
        case ShownQuantity::Humidity:
            return Humidities(channel);
        case ShownQuantity::DewPoint:
            return DewPoints(channel);
        case ShownQuantity::Temperature:
            break;
    }
    return doc_.Temperatures(channel);
}
