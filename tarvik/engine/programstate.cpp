#include "programstate.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "tools.h"

ProgramState::ProgramState(const Clock& clock) : clock_(clock) {
    std::copy(std::begin(CIniFile::kDefaultColors), std::end(CIniFile::kDefaultColors),
              colors.begin());
}

bool ProgramState::LoadColors(CIniFile& iniFile) {
    return iniFile.InitColor(colors.data());
}

void ProgramState::Post(const std::string& text, Severity severity) {
    Enqueue(CTools(clock_).TimeStampText() + text, severity);
    if (onPost) onPost(pendingMessage, severity);
}

void ProgramState::Enqueue(const std::string& line, Severity severity) {
    pendingMessage = line;
    switch (severity) {
        case Severity::Error:
            errorMark = true;
            break;
        case Severity::Warning:
            warningMark = true;
            break;
        case Severity::Info:
            infoMark = true;
            break;
    }
    if (pendingLines_.size() >= kMaxPendingLines) pendingLines_.pop_front();
    pendingLines_.push_back({line, severity});
}

std::deque<ProgramState::PendingLine> ProgramState::TakePendingLines() {
    errorMark = warningMark = infoMark = false;
    return std::exchange(pendingLines_, {});
}
