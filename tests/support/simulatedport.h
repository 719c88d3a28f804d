#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
