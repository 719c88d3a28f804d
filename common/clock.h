#pragma once

#include <cstdint>

// Source of the current time, in seconds since 1970-01-01 00:00 UTC.
// Injected wherever a time stamp is taken, so tests can fix the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t Now() const = 0;
};

class SystemClock : public Clock {
public:
    std::int64_t Now() const override;
    // One shared instance for callers that do not inject their own.
    static const SystemClock& Instance();
};
