#include "framereader.h"

#include <chrono>
#include <cstring>

#include "wireframe.h"

namespace {

constexpr std::uint32_t kHeaderBytes = wire_frame::kHeaderSize;  // address, link bytes, length, sum

}  // namespace

std::uint32_t ReadWholeFrame(OpenedLine& port, std::uint8_t* buffer, std::size_t size) {
    using Clock = std::chrono::steady_clock;
    const auto patience = std::chrono::milliseconds(50 + 10 * static_cast<int>(size));
    const auto deadline = Clock::now() + patience;
    std::uint32_t got = 0;
    // Nothing yet: ask again until the patience of a full read is spent. A
    // read that fails at once (the line is gone) is not asked again.
    while (got == 0 && Clock::now() < deadline) {
        const auto start = Clock::now();
        got = port.Read(buffer, kHeaderBytes);
        if (got == 0 && Clock::now() - start < std::chrono::milliseconds(50)) return 0;
    }
    if (got < kHeaderBytes) return got;  // a gap inside the header

    // Junk in front of a frame (a stray byte, the tail of a damaged frame):
    // slide a byte at a time to where a header's sum holds, so the length
    // byte read next is a frame's own. A quiet line ends the search.
    for (std::size_t skipped = 0; !wire_frame::HeaderHolds(buffer); ++skipped) {
        if (skipped == size) return got;  // no frame in a reply's worth of bytes
        std::memmove(buffer, buffer + 1, kHeaderBytes - 1);
        if (port.Read(buffer + kHeaderBytes - 1, 1) != 1) return kHeaderBytes - 1;
    }

    const auto frame = static_cast<std::uint32_t>(wire_frame::FrameSize(buffer));
    if (frame > size) return got;  // no frame of ours; the check rejects it
    return got + port.Read(buffer + got, frame - got);
}
