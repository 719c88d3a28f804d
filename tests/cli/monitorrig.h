#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fakeserialline.h"
#include "monitorsession.h"
#include "testsupport.h"

// A file in memory for the monitor's standard output or its log.
class MemoryFile {
public:
    MemoryFile() : file_(open_memstream(&data_, &size_)) {}
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::FILE* File() const { return file_; }
    std::string Text();
    std::vector<std::string> Lines();

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// `klv7306 monitor` in-process: the session over a scripted serial line, its
// output and log in memory, the wall clock and the tick clock moved by Step.
class MonitorRig {
public:
    // args as after "monitor" on the command line; --port is added when missing.
    explicit MonitorRig(std::vector<std::string> args);

    bool Begin() { return session->Begin(now); }
    // One tick, a quarter of a second on both clocks; false once the run is over.
    bool Step();
    // Ticks until count samples more are stored (false when the run ends first).
    bool RunSamples(long count, int maxTicks = 2000);

    MonitorOptions options;
    MemoryFile out;
    MemoryFile err;
    ConsoleLog log{err.File()};
    FakeSerialLine line;
    FakeClock clock{1797379200};  // 2026-12-16 00:00:00 UTC
    std::chrono::steady_clock::time_point now{};
    std::unique_ptr<MonitorSession> session;

private:
    int ticks_ = 0;
};

MonitorOptions ParseMonitorWords(const std::vector<std::string>& args);
std::size_t CountOf(const std::string& text, const std::string& part);
