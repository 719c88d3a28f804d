#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archiverun.h"
#include "simulator.h"
#include "testsupport.h"

// A fresh working folder with the simulator linked as COM1 in a ports folder
// of its own ($KLV7306_PORTS_DIR points there while the object lives).
class SimulatedPort {
public:
    explicit SimulatedPort(sim::Options options);
    ~SimulatedPort();
    SimulatedPort(const SimulatedPort&) = delete;
    SimulatedPort& operator=(const SimulatedPort&) = delete;

    bool Started() const { return started_; }
    const std::string& Error() const { return error_; }
    sim::Simulator& Sim() { return *sim_; }
    const std::filesystem::path& Folder() const { return work_.Path(); }
    // The simulator's log lines so far ("request 40 06 ...", "reply FF FF ...").
    std::vector<std::string> Log() const;

private:
    TempWorkDir work_;
    std::optional<ScopedEnv> portsFolder_;
    mutable std::mutex logMutex_;
    std::vector<std::string> log_;
    std::unique_ptr<sim::Simulator> sim_;
    bool started_ = false;
    std::string error_;
};

// A ten-channel archive record.
sim::ArchiveRecord Record(std::array<std::int8_t, 6> time, std::int8_t channel, float value);

std::string FileText(const std::filesystem::path& path);
std::string FixturePath(const char* name);

// Archive run helpers shared by the run tests.
inline const std::array<std::int8_t, 6> kStampA = {30, 5, 14, 12, 11, 7};
inline const std::array<std::int8_t, 6> kStampB = {31, 5, 14, 12, 11, 7};
// Records first..last into out.csv.
ArchiveSettings Range(int first, int last, ArchiveDevice device = ArchiveDevice::Klv7306);
// Ticks until the run ends (at most `limit` ticks); the number of ticks.
int TickToEnd(ArchiveRun& run, int limit = 400);
// Records 0..count-1, one a second, channel 1 carrying the number.
std::vector<sim::ArchiveRecord> OneRecordPerStamp(int count);
// The ten-channel file header.
std::string Header();
// The line of record r of OneRecordPerStamp, written when the record
// counter stood at `counter`.
std::string RecordLine(int r, int counter);
