#include "tarvikdoc.h"

#include <algorithm>

struct CTarvikDoc::Store {
    double humidity[kChannels][kSlots];
    double temperature[kChannels][kSlots];
    std::int32_t stamps[kSlots];
    std::uint16_t held[kSlots];
};

namespace {

void FillNoValue(double (&series)[CTarvikDoc::kChannels][CTarvikDoc::kSlots]) {
    for (auto& channel : series)
        std::fill(std::begin(channel), std::end(channel), CTarvikDoc::kNoValue);
}

}  // namespace

CTarvikDoc::CTarvikDoc() : store_(std::make_unique<Store>()) {
    FillNoValue(store_->humidity);
    FillNoValue(store_->temperature);
    std::fill(std::begin(store_->held), std::end(store_->held), std::uint16_t{0});
}

CTarvikDoc::~CTarvikDoc() = default;

void CTarvikDoc::Clear() {
    sampleCount_ = 0;
    ClearHumidities();
    FillNoValue(store_->temperature);
    std::fill(std::begin(store_->held), std::end(store_->held), std::uint16_t{0});
}

void CTarvikDoc::ClearHumidities() {
    if (humiditiesClear_) return;
    FillNoValue(store_->humidity);
    humiditiesClear_ = true;
}

double* CTarvikDoc::Temperatures(int channel) {
    return store_->temperature[channel];
}
const double* CTarvikDoc::Temperatures(int channel) const {
    return store_->temperature[channel];
}
double* CTarvikDoc::Humidities(int channel) {
    humiditiesClear_ = false;
    return store_->humidity[channel];
}
const double* CTarvikDoc::Humidities(int channel) const {
    return store_->humidity[channel];
}
std::int32_t* CTarvikDoc::TimeStamps() {
    return store_->stamps;
}
const std::int32_t* CTarvikDoc::TimeStamps() const {
    return store_->stamps;
}
std::uint16_t* CTarvikDoc::HeldChannels() {
    return store_->held;
}
const std::uint16_t* CTarvikDoc::HeldChannels() const {
    return store_->held;
}

void CTarvikDoc::SetSampleCount(int count) {
    sampleCount_ = std::clamp(count, 0, kLastSlot);
}

void CTarvikDoc::StoreTemperatures(int slot, std::uint16_t mask, const ChannelValues& values) {
    for (int k = 0; k < kChannels; ++k)
        if (mask & (1u << k)) store_->temperature[k][slot] = values[k];
}

void CTarvikDoc::SetTimeStamp(int slot, std::int32_t stamp) {
    store_->stamps[slot] = stamp;
}

bool CTarvikDoc::AdvanceSampleCount() {
    if (sampleCount_ >= kLastSlot) return false;
    ++sampleCount_;
    return true;
}
