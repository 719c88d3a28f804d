#include "alarmhook.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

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
    Call call{std::move(environment), std::move(what)};
    if (c.pid > 0 && !Ended(c)) {
        c.waiting[static_cast<std::size_t>(slot)] = std::move(call);
        return;
    }
    Start(c, std::move(call));
}

void AlarmHook::Poll() {
    for (Channel& channel : channels_) {
        if (channel.pid > 0 && !Ended(channel)) continue;
        for (auto& waiting : channel.waiting) {
            if (!waiting) continue;
            Call call = std::move(*waiting);
            waiting.reset();
            Start(channel, std::move(call));
            break;
        }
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
    pid_t pid = -1;
    const int error = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        log_.Error("The --on-alarm command for " + call.what +
                   " could not be started: " + std::strerror(error));
        return;
    }
    channel.pid = pid;
    channel.what = std::move(call.what);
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
