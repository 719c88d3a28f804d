#include "kro7306.h"

using namespace request_payload;

Kro7306::~Kro7306() = default;

std::uint8_t Kro7306::RequestCurrentValues(std::uint8_t* out, std::uint16_t address) {
    const auto payload = Code(kCurrentValues);
    return BuildRequest(out, address, payload.data(), payload.size());
}

std::uint8_t Kro7306::RequestArchiveRecords(std::uint8_t* out, std::uint16_t address,
                                            std::uint16_t recordNumber, int count) {
    const auto payload = ArchiveRead(recordNumber, count, kArchiveCap);
    return BuildRequest(out, address, payload.data(), payload.size());
}

std::uint8_t Kro7306::RequestArchiveRecords8(std::uint8_t* out, std::uint16_t address,
                                             std::uint16_t recordNumber, int count) {
    const auto payload = ArchiveRead(recordNumber, count, kArchiveCap8);
    return BuildRequest(out, address, payload.data(), payload.size());
}

std::uint8_t Kro7306::RequestCode40_08(std::uint8_t* out, std::uint16_t address) {
    const auto payload = Code(kCode08);
    return BuildRequest(out, address, payload.data(), payload.size());
}
