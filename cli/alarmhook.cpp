#include "alarmhook.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "lineprotocol.h"

extern char** environ;

namespace {

// The tool's environment with the call's variables in place of any of the
// same name.
std::vector<std::string> EnvironmentOf(const AlarmHook::Environment& call) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : call) replaced = replaced || key == name;
        if (!replaced) entries.push_back(text);
    }
    for (const auto& [key, value] : call) entries.push_back(key + "=" + value);
    return entries;
}

std::string SecondsText(AlarmHook::Seconds seconds) {
    return line_protocol::FloatText(seconds.count()) + " s";
}

}  // namespace

AlarmHook::~AlarmHook() {
    for (Channel& channel : channels_) {
        if (channel.pid > 0) Ended(channel);
        for (const auto& waiting : channel.waiting)
            if (waiting)
                log_.Warning("The --on-alarm command for " + waiting->what +
                             " was not run: the run ended while the channel's command still ran");
    }
}

void AlarmHook::Run(int channel, int slot, Environment environment, std::string what) {
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    Call call{std::move(environment), std::move(what), nextOrder_++};
    if (c.pid > 0 && !Ended(c)) {
        log_.Warning("The --on-alarm command for " + call.what + " waits: the one for " + c.what +
                     " still runs");
        std::optional<Call>& waiting = c.waiting[static_cast<std::size_t>(slot)];
        if (waiting) call.order = waiting->order;  // replaced, but waiting since then
        waiting = std::move(call);
        return;
    }
    Start(c, std::move(call));
}

void AlarmHook::Poll() {
    for (Channel& channel : channels_) {
        if (channel.pid > 0 && !Ended(channel)) {
            EnforceTimeLimit(channel);
            continue;
        }
        auto& [first, second] = channel.waiting;
        std::optional<Call>& next =
            !second || (first && first->order < second->order) ? first : second;
        if (!next) continue;
        Call call = std::move(*next);
        next.reset();
        Start(channel, std::move(call));
    }
}

void AlarmHook::EnforceTimeLimit(Channel& channel) {
    const Seconds ran = now() - channel.started;
    if (channel.stopSignal == 0 && ran >= timeout_) {
        channel.stopSignal = SIGTERM;
        kill(-channel.pid, SIGTERM);
        log_.Error("The --on-alarm command for " + channel.what + " ran longer than " +
                   SecondsText(timeout_) + ": sent SIGTERM");
    } else if (channel.stopSignal == SIGTERM && ran >= timeout_ + kKillGrace) {
        channel.stopSignal = SIGKILL;
        kill(-channel.pid, SIGKILL);
        log_.Error("The --on-alarm command for " + channel.what + " did not end " +
                   SecondsText(kKillGrace) + " after SIGTERM: sent SIGKILL");
    }
}

void AlarmHook::Finish() {
    int running = 0;
    for (Channel& channel : channels_) running += channel.pid > 0 && !Ended(channel) ? 1 : 0;
    if (running == 0) return;
    log_.Info("The run has ended; waiting for " + std::to_string(running) +
              (running == 1 ? " --on-alarm command" : " --on-alarm commands") +
              " still running, each up to its time limit of " + SecondsText(timeout_));
    for (;;) {
        bool any = false;
        for (Channel& channel : channels_) {
            if (channel.pid <= 0 || Ended(channel)) continue;
            EnforceTimeLimit(channel);
            any = true;
        }
        if (!any) return;
        pause();
    }
}

bool AlarmHook::Busy() const {
    for (const Channel& channel : channels_)
        if (channel.pid > 0 || channel.waiting[0] || channel.waiting[1]) return true;
    return false;
}

void AlarmHook::Start(Channel& channel, Call call) {
    std::vector<std::string> entries = EnvironmentOf(call.environment);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string shell = "/bin/sh", dashC = "-c";
    char* argv[] = {shell.data(), dashC.data(), command_.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // The port, the journal and any file of the run stay the tool's.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A group of its own, so a time limit stops what the shell started too;
    // signals as a new program expects them, not as the tool set them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        log_.Error("The --on-alarm command for " + call.what +
                   " could not be started: " + std::strerror(error));
        return;
    }
    channel.pid = pid;
    channel.what = std::move(call.what);
    channel.started = now();
    channel.stopSignal = 0;
}

bool AlarmHook::Ended(Channel& channel) {
    int status = 0;
    const pid_t reaped = waitpid(channel.pid, &status, WNOHANG);
    if (reaped == 0) return false;
    channel.pid = -1;
    if (reaped < 0) return true;  // not ours to wait for any more
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        log_.Warning("The --on-alarm command for " + channel.what + " ended with status " +
                     std::to_string(WEXITSTATUS(status)));
    else if (WIFSIGNALED(status))
        log_.Warning("The --on-alarm command for " + channel.what + " was ended by signal " +
                     std::to_string(WTERMSIG(status)));
    return true;
}
