#include "kro7306.h"

#include <array>

namespace {

// Record numbers go high byte first, unlike the frame's address. The
// instrument takes at most `cap` records per request and at least one.
std::array<std::uint8_t, 5> ArchivePayload(std::uint16_t recordNumber, int count,
                                           std::uint8_t cap) {
    std::uint8_t records = static_cast<std::uint8_t>(count & 0xFF);
    if (records > cap) records = cap;
    if (records == 0) records = 1;
    return {0x40, Kro7306::kArchiveCode, static_cast<std::uint8_t>(recordNumber >> 8),
            static_cast<std::uint8_t>(recordNumber & 0xFF), records};
}

}  // namespace

Kro7306::~Kro7306() = default;

std::uint8_t Kro7306::RequestCurrentValues(std::uint8_t* out, std::uint16_t address) {
    const std::uint8_t payload[] = {0x40, kCurrentValuesCode};
    return BuildRequest(out, address, payload, sizeof payload);
}

std::uint8_t Kro7306::RequestArchiveRecords(std::uint8_t* out, std::uint16_t address,
                                            std::uint16_t recordNumber, int count) {
    const auto payload = ArchivePayload(recordNumber, count, 12);
    return BuildRequest(out, address, payload.data(), payload.size());
}

std::uint8_t Kro7306::RequestArchiveRecords8(std::uint8_t* out, std::uint16_t address,
                                             std::uint16_t recordNumber, int count) {
    const auto payload = ArchivePayload(recordNumber, count, 5);
    return BuildRequest(out, address, payload.data(), payload.size());
}

std::uint8_t Kro7306::RequestCode40_08(std::uint8_t* out, std::uint16_t address) {
    const std::uint8_t payload[] = {0x40, 0x08};
    return BuildRequest(out, address, payload, sizeof payload);
}
