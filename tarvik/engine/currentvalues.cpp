#include "currentvalues.h"

#include <bit>

#include "byteorder.h"
#include "channels.h"
#include "kro7306.h"

namespace {

constexpr std::size_t kSubCodeAt = 1;
constexpr std::size_t kMaskAt = 7;
constexpr std::size_t kValuesAt = 9;
constexpr std::size_t kValueSize = 4;

}  // namespace

bool DecodeCurrentValues(const std::uint8_t* payload, std::size_t length, Readings& readings) {
    if (length < kValuesAt || payload[kSubCodeAt] != Kro7306::kCurrentValuesCode) return false;
    const std::uint16_t mask = HighFirst16(payload + kMaskAt);
    const int present = std::popcount(static_cast<unsigned>(mask & kAllChannelsMask));
    // The values the mask announces must all have arrived: never decode bytes
    // that are not part of the reply.
    if (length < kValuesAt + kValueSize * present) return false;

    readings.presentMask = mask;
    readings.acceptedMask = 0;
    std::size_t at = kValuesAt;
    for (int k = 0; k < kChannelCount; ++k) {
        if (!(mask & (1u << k))) continue;
        const float value = BigEndianFloat(payload + at);
        at += kValueSize;
        if (value > kLowestReading && value < kHighestReading) {
            readings.currentTemperatures[k] = static_cast<double>(value);
            readings.acceptedMask = static_cast<std::uint16_t>(readings.acceptedMask | (1u << k));
        }
    }
    return true;
}
