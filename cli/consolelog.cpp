#include "consolelog.h"

void ConsoleLog::Write(Level level, const std::string& text) const {
    const char* mark = "";
    if (marks_) mark = level == Level::Error ? "E! " : level == Level::Warning ? "W! " : "I! ";
    std::string lines;
    std::size_t begin = 0;
    while (begin < text.size() || lines.empty()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        lines += mark + text.substr(begin, end - begin) + '\n';
        begin = end + 1;
    }
    // One write for the whole text, so lines of a crashing or killed tool stay whole.
    std::fwrite(lines.data(), 1, lines.size(), to_);
    std::fflush(to_);
}

std::function<void(const std::string&)> ConsoleLog::ErrorSink() const {
    return [this](const std::string& text) {
        Error(text.ends_with('\n') ? text.substr(0, text.size() - 1) : text);
    };
}

ConsoleLog::Level ConsoleLog::LevelOf(ProgramState::Severity severity) {
    switch (severity) {
        case ProgramState::Severity::Error:
            return Level::Error;
        case ProgramState::Severity::Warning:
            return Level::Warning;
        case ProgramState::Severity::Info:
            break;
    }
    return Level::Info;
}

std::function<void(ProgramState::Severity, const std::string&)> ConsoleLog::SeveritySink() const {
    return [this](ProgramState::Severity severity, const std::string& text) {
        Write(LevelOf(severity), text);
    };
}
