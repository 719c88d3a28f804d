#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "consolelog.h"
#include "measuringsession.h"

// `klv7306 monitor --reconnect`: when the run ends because the instrument
// stopped answering (or the port could not be opened), the port is already
// closed; the keeper opens it again, first after 3 s, then twice as long
// after each failed try up to once a minute, and the run goes on storing
// after the last sample. A port that opens is not a link yet: the return is
// only logged once a valid reply has come. Each loss and each return is
// logged once; the engine's own notices and posts are silenced meanwhile.
class LinkKeeper {
public:
    using SteadyClock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kFirstRetry{3};
    static constexpr std::chrono::seconds kLongestRetry{60};

    LinkKeeper(MeasuringSession& session, std::string portName, std::string speedText,
               const ConsoleLog& log)
        : session_(session),
          portName_(std::move(portName)),
          speedText_(std::move(speedText)),
          log_(log) {}

    // Silences the engine's notices, posts and port errors while the link is lost.
    std::function<void(bool quiet)> setQuiet;

    // After each tick: notices a lost link and reopens the port when the
    // next try is due.
    void Check(SteadyClock::time_point now);
    // The port is gone (a failed first open, or found so by Check).
    void LinkLost(SteadyClock::time_point now);
    // A valid reply came (a sample was stored): the link is back, if it was lost.
    void ReplyArrived();
    bool Reconnecting() const { return state_ != State::Linked; }

private:
    enum class State { Linked, Lost, Trying };  // Trying: reopened, no valid reply yet
    void Quiet(bool on) {
        if (setQuiet) setQuiet(on);
    }

    MeasuringSession& session_;  // the run starts again through it, as any start does
    std::string portName_;
    std::string speedText_;
    const ConsoleLog& log_;
    State state_ = State::Linked;
    std::chrono::seconds retry_ = kFirstRetry;
    SteadyClock::time_point nextTry_{};
};
