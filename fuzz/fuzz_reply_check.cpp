// Bytes from the serial line into the reply check and the payload it exposes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kro7306.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exactly-sized copy, so any read past the received bytes is caught.
    std::vector<std::uint8_t> rx(data, data + size);
    Kro7306 kro;
    if (kro.CheckReply(rx.data(), rx.size())) {
        const std::uint8_t* payload = kro.Payload();
        const std::size_t n = kro.PayloadLength();
        if (payload < rx.data() || payload + n + 2 > rx.data() + rx.size()) std::abort();
        volatile std::uint32_t sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum = sum + payload[i];
        if (sum != Kro::FrameChecksum(payload, static_cast<std::uint8_t>(n))) std::abort();
    }
    return 0;
}
