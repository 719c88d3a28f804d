#include "programstate.h"

#include <algorithm>
#include <iterator>

#include "tools.h"

ProgramState::ProgramState(const Clock& clock) : clock_(clock) {
    std::copy(std::begin(CIniFile::kDefaultColors), std::end(CIniFile::kDefaultColors),
              colors.begin());
}

bool ProgramState::LoadColors(CIniFile& iniFile) {
    return iniFile.InitColor(colors.data());
}

void ProgramState::Post(const std::string& text, Severity severity) {
    pendingMessage = CTools(clock_).TimeStampText() + text;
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
    if (onPost) onPost(pendingMessage, severity);
}
