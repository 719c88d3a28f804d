#include "kro7306.h"

namespace {

// The instrument takes at most `cap` records per request and at least one.
std::uint8_t RecordCount(int count, std::uint8_t cap) {
    std::uint8_t low = static_cast<std::uint8_t>(count & 0xFF);
    if (low > cap) low = cap;
    if (low == 0) low = 1;
    return low;
}

}  // namespace

Kro7306::~Kro7306() = default;

std::uint8_t Kro7306::RequestCurrentValues(std::uint8_t* out, std::uint16_t address) {
    const std::uint8_t payload[] = {0x40, kCurrentValuesCode};
    return BuildRequest(out, address, payload, sizeof payload);
}

std::uint8_t Kro7306::RequestArchiveRecords(std::uint8_t* out, std::uint16_t address,
                                            std::uint16_t recordNumber, int count) {
    // Record numbers go high byte first, unlike the frame's address.
    const std::uint8_t payload[] = {
        0x40, kArchiveCode, static_cast<std::uint8_t>(recordNumber >> 8),
        static_cast<std::uint8_t>(recordNumber & 0xFF), RecordCount(count, 12)};
    return BuildRequest(out, address, payload, sizeof payload);
}

std::uint8_t Kro7306::RequestArchiveRecords8(std::uint8_t* out, std::uint16_t address,
                                             std::uint16_t recordNumber, int count) {
    const std::uint8_t payload[] = {
        0x40, kArchiveCode, static_cast<std::uint8_t>(recordNumber >> 8),
        static_cast<std::uint8_t>(recordNumber & 0xFF), RecordCount(count, 5)};
    return BuildRequest(out, address, payload, sizeof payload);
}

std::uint8_t Kro7306::RequestCode40_08(std::uint8_t* out, std::uint16_t address) {
    const std::uint8_t payload[] = {0x40, 0x08};
    return BuildRequest(out, address, payload, sizeof payload);
}
