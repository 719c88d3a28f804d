#pragma once

#include <sys/types.h>

#include <array>
#include <optional>
#include <string>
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
// whose command still runs waits, and only the latest one of each quantity
// waits: it runs once the command ends, so the command always learns the
// state the channel is in now. A command that cannot start, ends with a
// status other than 0 or is killed is logged; the run goes on.
class AlarmHook {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    AlarmHook(std::string command, const ConsoleLog& log)
        : command_(std::move(command)), log_(log) {}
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

private:
    struct Call {
        Environment environment;
        std::string what;
    };
    struct Channel {
        pid_t pid = -1;
        std::string what;  // of the call running
        std::array<std::optional<Call>, 2> waiting;
    };

    void Start(Channel& channel, Call call);
    // Whether the channel's command has ended (and is reaped); logs a failure.
    bool Ended(Channel& channel);

    std::string command_;
    const ConsoleLog& log_;
    std::array<Channel, kChannelCount> channels_{};
};
