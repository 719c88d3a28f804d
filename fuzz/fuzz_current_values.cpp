// Bytes of a current-values reply payload, as the acquisition tick decodes
// them. A refused payload must change nothing; an accepted one only readings
// inside the accepted range and the mask it carries.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "currentvalues.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exactly-sized copy, so any read past the payload's end is caught.
    const std::vector<std::uint8_t> payload(data, data + size);
    Readings state;
    state.currentTemperatures.fill(1.5);
    const Readings before = state;

    if (!DecodeCurrentValues(payload.data(), payload.size(), state)) {
        if (state.presentMask != before.presentMask ||
            state.currentTemperatures != before.currentTemperatures)
            std::abort();
        return 0;
    }
    for (double t : state.currentTemperatures)
        if (t != 1.5 && !(t > kLowestReading && t < kHighestReading)) std::abort();
    return 0;
}
