#include "framereader.h"

#include <chrono>

#include "kro.h"

namespace {
constexpr std::uint32_t kHeaderBytes = 7;  // address, link bytes, length, header sum
}

std::uint32_t ReadWholeFrame(SerialLine& port, PortHandle handle, std::uint8_t* buffer,
                             std::size_t size) {
    using Clock = std::chrono::steady_clock;
    const auto patience = std::chrono::milliseconds(50 + 10 * static_cast<int>(size));
    const auto deadline = Clock::now() + patience;
    std::uint32_t got = 0;
    // Nothing yet: ask again until the patience of a full read is spent. A
    // read that fails at once (the line is gone) is not asked again.
    while (got == 0 && Clock::now() < deadline) {
        const auto start = Clock::now();
        got = port.ReadBlock(handle, buffer, kHeaderBytes);
        if (got == 0 && Clock::now() - start < std::chrono::milliseconds(50)) return 0;
    }
    if (got < kHeaderBytes) return got;  // a gap inside the header

    const auto frame = static_cast<std::uint32_t>(buffer[4] + Kro::kFrameOverhead);
    if (frame > size) return got;  // no frame of ours; the check rejects it
    return got + port.ReadBlock(handle, buffer + got, frame - got);
}
