#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "acquisitionrun.h"
#include "simulator.h"
#include "testsupport.h"

inline constexpr std::int64_t kStart = 1767333930;  // 2 January 2026 09:05:30 in MSK-3

inline sim::Readings Channels(std::initializer_list<std::pair<int, float>> values) {
    sim::Readings readings;
    for (const auto& [channel, value] : values) readings[channel - 1] = value;
    return readings;
}

// A run with everything it is built from, held as its owners hold them, on
// a line of type Line (the real port or a scripted one), in a fresh working
// folder without ComPort.ini, so Start() takes the default COM1 at 9600.
template <class Line>
class RunFixture : public ::testing::Test {
protected:
    // The humidities and dew points derived as the session derives them.
    RunFixture() { run.derived = &derived; }

    // Ticks as the 250 ms timer would, the clock following along.
    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            clock.now = kStart + elapsedMs / 1000;
            run.Tick();
            elapsedMs += AcquisitionRun::kTickMs;
        }
    }
    // Ticks until the next sample is stored (at most two periods).
    void TickToNextSample() {
        const int before = doc.SampleCount();
        for (int i = 0; i < 8 && doc.SampleCount() == before && run.Running(); ++i) Tick();
    }
    double Temperature(int channel, int slot) const { return doc.Temperatures(channel - 1)[slot]; }

    ScopedTimeZone zone{"MSK-3"};
    TempWorkDir work;
    RecordingNotice notice;
    FakeClock clock{kStart};
    CTarvikDoc doc;
    AcquisitionSettings settings;
    Readings readings;
    ProgramState program{clock};
    Line line;
    CIniFile iniFile;
    DerivedSeries derived{doc};
    AcquisitionRun run{doc, settings, readings, program, line, iniFile, notice, clock};
    std::int64_t elapsedMs = 0;
};
