#pragma once

#include <cstddef>
#include <cstdint>

#include "readingrule.h"
#include "readings.h"

// The instrument's answer to the current-values request (its bytes:
// currentvaluesreply.h) into the latest readings.
//
// On a valid payload sets readings.presentMask to the mask and, channel by
// channel, readings.currentTemperatures[k] to the reading when it lies strictly
// between -1000 and 5000 (NaN never does); other readings are dropped and the
// previous value kept; readings.acceptedMask names the channels whose reading
// was taken. A payload that is not such a reply, or is too short
// for the channels its mask names, is refused: false, nothing changed.
bool DecodeCurrentValues(const std::uint8_t* payload, std::size_t length, Readings& readings);
