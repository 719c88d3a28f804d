#include "monitorrig.h"

#include <cstdlib>
#include <sstream>

MemoryFile::~MemoryFile() {
    std::fclose(file_);
    std::free(data_);
}

std::string MemoryFile::Text() {
    std::fflush(file_);
    return std::string(data_, size_);
}

std::vector<std::string> MemoryFile::Lines() {
    std::vector<std::string> lines;
    std::istringstream in(Text());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

MonitorOptions ParseMonitorWords(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"monitor"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    return ParseMonitorArguments(static_cast<int>(argv.size()), argv.data());
}

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

MonitorRig::MonitorRig(std::vector<std::string> args) {
    bool hasPort = false;
    for (const auto& a : args) hasPort = hasPort || a == "--port";
    if (!hasPort) args.insert(args.end(), {"--port", "COM1"});
    options = ParseMonitorWords(args);
    log.UseTelegrafMarks(options.format == cli::OutputFormat::Influx);
    session = std::make_unique<MonitorSession>(options, log, out.File(), clock, &line);
}

bool MonitorRig::Step() {
    now += std::chrono::milliseconds(AcquisitionRun::kTickMs);
    if (++ticks_ % 4 == 0) clock.now += 1;
    return session->Step(now);
}

bool MonitorRig::RunSamples(long count, int maxTicks) {
    const long target = session->Stored() + count;
    for (int i = 0; i < maxTicks && session->Stored() < target; ++i)
        if (!Step()) break;
    return session->Stored() >= target;
}
