#include "linkkeeper.h"

void LinkKeeper::LinkLost(SteadyClock::time_point now) {
    reconnecting_ = true;
    ++losses_;
    nextTry_ = now + retry_;
    log_.Warning("link to " + portName_ + " lost; opening it again every " +
                 std::to_string(retry_.count()) + " s");
}

void LinkKeeper::Check(SteadyClock::time_point now) {
    if (run_.Running()) return;
    if (!reconnecting_) {
        // Only a lost link is worth reopening; a full store or a stop is not.
        if (run_.FailureCount() >= AcquisitionRun::kFailureLimit) LinkLost(now);
        return;
    }
    if (now < nextTry_) return;
    if (setQuiet) setQuiet(true);
    const bool back = run_.Start(portName_, speedText_);
    if (setQuiet) setQuiet(false);
    if (!back) {
        nextTry_ = now + retry_;
        return;
    }
    reconnecting_ = false;
    log_.Info("link to " + portName_ + " back; storing goes on");
}
