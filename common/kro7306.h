#pragma once

#include "kro.h"
#include "requestpayload.h"

// Requests of the KLV 7306 model; their payloads are request_payload's.
class Kro7306 : public Kro {
public:
    static constexpr std::uint8_t kCurrentValuesCode = request_payload::kCurrentValues;
    static constexpr std::uint8_t kArchiveCode = request_payload::kArchiveRead;

    ~Kro7306() override;

    std::uint8_t RequestCurrentValues(std::uint8_t* out, std::uint16_t address);
    // count: its low 8 bits, then above 12 becomes 12 and 0 becomes 1.
    std::uint8_t RequestArchiveRecords(std::uint8_t* out, std::uint16_t address,
                                       std::uint16_t recordNumber, int count);
    // As above, capped at 5 (the 7306-8 model).
    std::uint8_t RequestArchiveRecords8(std::uint8_t* out, std::uint16_t address,
                                        std::uint16_t recordNumber, int count);
    std::uint8_t RequestCode40_08(std::uint8_t* out, std::uint16_t address);
};
