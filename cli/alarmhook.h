#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "channels.h"
#include "consolelog.h"

// The --on-alarm command: run through /bin/sh -c for each alarm transition,
// never waited for. Its values come in its environment only, never in the
// command's text. It reads /dev/null, writes to the tool's standard error
// (so nothing of it mixes into the data on standard output) and inherits no
// other descriptor of the tool (port, journal, files).
//
// At most one command per channel runs at a time. A transition of a channel
// whose command still runs waits (the log says so at once), and only the
// latest one of each quantity waits: it runs once the command ends, so the
// command always learns the state the channel is in now. Of a channel's two
// waiting quantities the one waiting longer runs first, so neither starves
// behind the other. A command that cannot start, ends with a status other
// than 0 or is killed is logged; the run goes on.
//
// Each command runs in a process group of its own, with the default signal
// dispositions (the tool ignores SIGPIPE and SIGXFSZ; a command must not
// inherit that). One that runs longer than its time limit gets SIGTERM, and
// SIGKILL kKillGrace later; both are logged as errors. At the end of the run
// (Finish) the commands still running get the rest of their time limit and
// are then stopped the same way: none outlives the tool.
class AlarmHook {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;
    using Seconds = std::chrono::duration<double>;
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr Seconds kDefaultTimeout{60};
    static constexpr Seconds kKillGrace{5};

    AlarmHook(std::string command, const ConsoleLog& log, Seconds timeout = kDefaultTimeout)
        : command_(std::move(command)), log_(log), timeout_(timeout) {}
    AlarmHook(const AlarmHook&) = delete;
    AlarmHook& operator=(const AlarmHook&) = delete;
    // Reaps what has ended; a command still running is left to finish, and
    // a transition still waiting for it is logged as not run.
    ~AlarmHook();

    // channel 0..9, slot 0 (temperature) or 1 (humidity); what: how the log
    // names the call ("channel 3 temperature above").
    void Run(int channel, int slot, Environment environment, std::string what);
    // Reaps ended commands without blocking, logs their failures and starts
    // the waiting ones. Called at every tick of the run.
    void Poll();
    // Whether a command of any channel runs or waits.
    bool Busy() const;
    // The end of the run: waits for the commands still running, each up to
    // its time limit, then stops it as the limit does (logged once that it
    // waits). Transitions still waiting are not run (the destructor says so).
    void Finish();

    // How Finish waits between two looks (tests make it move their clock).
    std::function<void()> pause = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };

    // The time the limits are measured with (tests put in their own).
    std::function<TimePoint()> now = [] { return std::chrono::steady_clock::now(); };

private:
    struct Call {
        Environment environment;
        std::string what;
        std::uint64_t order = 0;  // when it began to wait: smaller waits longer
    };
    struct Channel {
        pid_t pid = -1;
        std::string what;  // of the call running
        TimePoint started{};
        int stopSignal = 0;  // the last signal its time limit sent, 0 for none
        std::array<std::optional<Call>, 2> waiting;
    };

    void Start(Channel& channel, Call call);
    // Whether the channel's command has ended (and is reaped); logs a failure.
    bool Ended(Channel& channel);
    // Stops a command past its time limit: SIGTERM, then SIGKILL.
    void EnforceTimeLimit(Channel& channel);

    std::string command_;
    const ConsoleLog& log_;
    Seconds timeout_;
    std::uint64_t nextOrder_ = 0;
    std::array<Channel, kChannelCount> channels_{};
};
