#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "channels.h"

// The parameters of the psychrometric humidity, all of them in one value:
// the humidity dialog edits it, Qt's settings keep it across starts and the
// capture journal records the one in force, so a restore computes what the
// live run computed. A new parameter is added here, to the journal's
// humidity record (journalcodec.cpp), to the settings keys (keptsettings.cpp)
// and to the dialog; older journals and settings files then give its default.
struct HumidityParameters {
    std::int32_t wetChannel = 9;  // channel index 0..9 of the wet bulb
    float coefficient = 0.7f;     // psychrometric coefficient
    float pressure = 1000.0f;     // atmospheric pressure, hPa
    bool iceBulb = false;         // a wet bulb below 0 °C is iced over

    bool operator==(const HumidityParameters&) const = default;

    // Values a humidity can be computed with: a wet channel among the ten and
    // numbers (what was read from a file may be anything).
    bool Usable() const {
        return wetChannel >= 0 && wetChannel < kChannelCount && std::isfinite(coefficient) &&
               std::isfinite(pressure);
    }
};

// The parameters a store's samples were taken with: each entry holds from
// its slot up to the next entry's, slots ascending; slots before the first
// take the first's. A change during a run holds from the next sample, so
// earlier samples keep what they were shown with.
struct HumiditySince {
    int slot = 0;
    HumidityParameters parameters;
    bool operator==(const HumiditySince&) const = default;
};
using HumidityHistory = std::vector<HumiditySince>;

// Adds a change at slot: whatever was recorded for slot and later goes (a
// reset started the store again).
inline void RecordChange(HumidityHistory& history, int slot, const HumidityParameters& parameters) {
    while (!history.empty() && history.back().slot >= slot) history.pop_back();
    if (!history.empty() && history.back().parameters == parameters) return;
    history.push_back({slot, parameters});
}
