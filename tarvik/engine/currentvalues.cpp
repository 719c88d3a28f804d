#include "currentvalues.h"

#include "channels.h"
#include "currentvaluesreply.h"

bool DecodeCurrentValues(const std::uint8_t* payload, std::size_t length, Readings& readings) {
    const auto reply = current_values_reply::Parse(payload, length);
    if (!reply) return false;
    readings.presentMask = reply->mask;
    readings.acceptedMask = 0;
    for (int k = 0; k < kChannelCount; ++k) {
        if (!(reply->mask & (1u << k))) continue;
        const float value = reply->values[static_cast<std::size_t>(k)];
        if (IsReading(value)) {
            readings.currentTemperatures[k] = static_cast<double>(value);
            readings.acceptedMask = static_cast<std::uint16_t>(readings.acceptedMask | (1u << k));
        }
    }
    return true;
}
