#pragma once

#include <cstdint>

#include "humidityparameters.h"

// What the parameter dialogs edit: a plain value the dialog takes, changes
// and hands back. The humidity parameters are a part of their own
// (wetChannel, coefficient, pressure), which the journal and the window's
// settings take as one.
struct AcquisitionSettings : HumidityParameters {
    std::int32_t pollingPeriod = 1;  // seconds; 0 or less: every tick starts a period
};
