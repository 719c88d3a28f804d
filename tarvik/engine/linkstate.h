#pragma once

#include <cstdint>

// The state of the link to the instrument, as the session knows it: the
// one answer the window, the tool, the page and MQTT give.
struct LinkState {
    enum class Phase {
        Idle,     // no run yet, or it ended (see end)
        Up,       // running, and the last request was answered
        Failing,  // running, with read attempts in a row unanswered
    };
    enum class End {
        None,       // not ended (or never started)
        Stopped,    // by the user, a signal or the tool's sample count
        LinkLost,   // too many read attempts in a row without a valid reply
        StoreFull,  // the store's last slot was reached
        PortError,  // the port could not be opened
    };

    Phase phase = Phase::Idle;
    End end = End::None;
    std::int32_t failures = 0;  // read attempts in a row without a valid reply

    bool Running() const { return phase != Phase::Idle; }
    bool Up() const { return phase == Phase::Up; }
    bool operator==(const LinkState&) const = default;
};
