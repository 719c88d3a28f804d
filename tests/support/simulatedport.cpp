/*
 * Starts a simulator whose link and log lead into this object, and stops it on destruction.
 */
#include "simulatedport.h"

SimulatedPort::SimulatedPort(sim::Options options) {
    const std::filesystem::path ports = work_.Path() / "ports";
    portsFolder_.emplace("KLV7306_PORTS_DIR", ports.c_str());
    options.link = (ports / "COM1").string();
    options.log = [this](const std::string& line) {
        // Log() copies the lines under the same mutex.
        const std::lock_guard lock(logMutex_);
        log_.push_back(line);
    };
    sim_ = std::make_unique<sim::Simulator>(std::move(options));
    // A failed start does not throw; check Started() before using the port.
    started_ = sim_->Start(&error_);
}

SimulatedPort::~SimulatedPort() {
    sim_->Stop();
}

std::vector<std::string> SimulatedPort::Log() const {
    const std::lock_guard lock(logMutex_);
    return log_;
}
