#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// A time stamp as the files and the store keep it: 32 bits of seconds since
// 1970, read as unsigned so that dates after January 2038 come out right.
inline std::time_t StampTime(std::int32_t stamp) {
    return static_cast<std::time_t>(static_cast<std::uint32_t>(stamp));
}

// The stamp's local time written by strftime's format.
std::string LocalStampText(std::int32_t stamp, const char* format);

// The stamp's local time in ISO 8601 with its offset: "2026-12-16T03:00:05+03:00".
std::string IsoLocalStampText(std::int32_t stamp);
