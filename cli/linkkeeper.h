#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "acquisitionrun.h"
#include "consolelog.h"

// `klv7306 monitor --reconnect`: when the run ends because the instrument
// stopped answering (or the port could not be opened), the port is already
// closed; the keeper opens it again every retry interval, quietly, and the
// run goes on storing after the last sample. Each loss and each return is
// logged once.
class LinkKeeper {
public:
    using SteadyClock = std::chrono::steady_clock;

    LinkKeeper(AcquisitionRun& run, std::string portName, std::string speedText,
               std::chrono::seconds retry, const ConsoleLog& log)
        : run_(run),
          portName_(std::move(portName)),
          speedText_(std::move(speedText)),
          retry_(retry),
          log_(log) {}

    // Silences the engine's notices and posts while a reopening is tried.
    std::function<void(bool quiet)> setQuiet;

    // After each tick: notices a lost link and tries to reopen when the
    // next try is due.
    void Check(SteadyClock::time_point now);
    // The port is gone (a failed first open, or found so by Check).
    void LinkLost(SteadyClock::time_point now);
    bool Reconnecting() const { return reconnecting_; }
    int Losses() const { return losses_; }

private:
    AcquisitionRun& run_;
    std::string portName_;
    std::string speedText_;
    std::chrono::seconds retry_;
    const ConsoleLog& log_;
    bool reconnecting_ = false;
    int losses_ = 0;
    SteadyClock::time_point nextTry_{};
};
