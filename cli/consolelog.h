#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "programstate.h"

// The tool's log lines on standard error. With Telegraf's marks on, each
// line starts with "E! ", "W! " or "I! ", the way Telegraf reads the
// standard error of the programs its inputs.execd runs; a text of several
// lines gets the mark on each of them.
class ConsoleLog {
public:
    enum class Level { Error, Warning, Info };

    // to: where the lines go (tests catch them in a file of their own).
    explicit ConsoleLog(std::FILE* to = stderr) : to_(to) {}

    void UseTelegrafMarks(bool on) { marks_ = on; }
    void Write(Level level, const std::string& text) const;
    void Error(const std::string& text) const { Write(Level::Error, text); }
    void Warning(const std::string& text) const { Write(Level::Warning, text); }
    void Info(const std::string& text) const { Write(Level::Info, text); }
    // For the port's own error texts ("WF error 5\n"): error lines of this log.
    std::function<void(const std::string&)> ErrorSink() const;
    // The engine's severities (its posts, the outputs' lines) as this log's levels.
    static Level LevelOf(ProgramState::Severity severity);
    std::function<void(ProgramState::Severity, const std::string&)> SeveritySink() const;

private:
    std::FILE* to_;
    bool marks_ = false;
};
