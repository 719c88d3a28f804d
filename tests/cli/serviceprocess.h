#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A real server a test needs (influxd, prometheus), started as a child with
// its output in a log file, and stopped (SIGTERM, then SIGKILL) at the end.
class ServiceProcess {
public:
    ServiceProcess() = default;
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;
    ~ServiceProcess();

    // Starts program with args and waits (at most 30 s) until ready() says
    // it answers; false with the log's text in why when it never did.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::string& logPath, const std::function<bool()>& ready, std::string* why);

private:
    pid_t pid_ = -1;
};

// The first of the paths that exists; empty when none does.
std::string FirstExisting(const std::vector<std::string>& paths);
