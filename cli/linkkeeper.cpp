#include "linkkeeper.h"

#include <algorithm>

void LinkKeeper::LinkLost(SteadyClock::time_point now) {
    state_ = State::Lost;
    retry_ = kFirstRetry;
    nextTry_ = now + retry_;
    Quiet(true);
    log_.Warning("link to " + portName_ + " lost; opening it again after " +
                 std::to_string(kFirstRetry.count()) + " s, then less often, up to once every " +
                 std::to_string(kLongestRetry.count()) + " s");
}

void LinkKeeper::Check(SteadyClock::time_point now) {
    switch (state_) {
        case State::Linked:
            // Only a lost link is worth reopening; a full store or a stop is not.
            if (session_.Link().end == LinkState::End::LinkLost) LinkLost(now);
            return;
        case State::Trying:
            if (session_.Running()) return;
            // Opened, but nothing valid came: wait longer before the next try.
            state_ = State::Lost;
            retry_ = std::min(retry_ * 2, kLongestRetry);
            nextTry_ = now + retry_;
            return;
        case State::Lost:
            if (now < nextTry_) return;
            if (session_.Start(portName_, speedText_)) {
                state_ = State::Trying;
                return;
            }
            retry_ = std::min(retry_ * 2, kLongestRetry);
            nextTry_ = now + retry_;
            return;
    }
}

void LinkKeeper::ReplyArrived() {
    if (state_ == State::Linked) return;
    state_ = State::Linked;
    Quiet(false);
    log_.Info("link to " + portName_ + " back; storing goes on");
}
