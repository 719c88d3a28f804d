#include "tickpacer.h"

#include <thread>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void OnStopSignal(int) {
    stopRequested = 1;
}
}  // namespace

TickPacer::TickPacer(std::chrono::milliseconds period)
    : period_(period), next_(std::chrono::steady_clock::now() + period) {}

bool TickPacer::Wait() {
    auto now = std::chrono::steady_clock::now();
    // Sleep in short steps so a stop request is seen at once.
    while (now < next_ && !stopRequested) {
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            next_ - now, std::chrono::milliseconds(20)));
        now = std::chrono::steady_clock::now();
    }
    next_ = std::max(next_ + period_, now);
    return !stopRequested;
}

void TickPacer::CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);  // a dropped ssh session
    // A closed standard output shows as a failed write, which the command
    // handles, instead of ending the tool before its files are written.
    signal(SIGPIPE, SIG_IGN);
}

bool TickPacer::StopRequested() {
    return stopRequested != 0;
}
