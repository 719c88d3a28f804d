#pragma once

#include <chrono>
#include <csignal>

// Paces an engine's tick like a window timer: one tick per period; a tick
// that ran late is not made up for (timer events do not pile up).
class TickPacer {
public:
    explicit TickPacer(std::chrono::milliseconds period);
    // Sleeps until the next tick falls due. False when interrupted by a
    // stop request (Ctrl+C, SIGTERM or SIGHUP).
    bool Wait();

    // Ctrl+C, SIGTERM and SIGHUP ask the loop to stop instead of killing
    // the tool; SIGPIPE is ignored, so a closed output is a failed write.
    static void CatchStopSignals();
    static bool StopRequested();

private:
    std::chrono::milliseconds period_;
    std::chrono::steady_clock::time_point next_;
};
