#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "notice.h"
#include "simulator.h"

// Remembers every notice instead of showing it.
class RecordingNotice : public Notice {
public:
    void Show(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// A clock the test sets by hand.
class FakeClock : public Clock {
public:
    explicit FakeClock(std::int64_t start = 0) : now(start) {}
    std::int64_t Now() const override { return now; }
    std::int64_t now;
};

// A fresh empty folder made the working directory for the life of the
// object (the settings files live in the working directory).
class TempWorkDir {
public:
    TempWorkDir();
    ~TempWorkDir();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Sets an environment variable (nullptr: removes it) for the life of the
// object; the old value, or its absence, comes back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Sets TZ for the life of the object, so local-time texts are fixed.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();

private:
    std::optional<ScopedEnv> tz_;  // reset before tzset() reads the old zone back
};

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A ten-channel archive record for the simulator: time t0..t5, channel, value.
sim::ArchiveRecord Record(std::array<std::int8_t, 6> time, std::int8_t channel, float value);
