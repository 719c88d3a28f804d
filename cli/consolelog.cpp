#include "consolelog.h"

#include <cstdio>

void ConsoleLog::Write(Level level, const std::string& text) const {
    const char* mark = "";
    if (marks_) mark = level == Level::Error ? "E! " : level == Level::Warning ? "W! " : "I! ";
    // One write per line, so lines of a crashing or killed tool stay whole.
    const std::string line = mark + text + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::function<void(const std::string&)> ConsoleLog::ErrorSink() const {
    return [this](const std::string& text) {
        Error(text.ends_with('\n') ? text.substr(0, text.size() - 1) : text);
    };
}
