#pragma once

#include <string>

#include "consolelog.h"
#include "notice.h"

// Notices on standard error, remembering the last one so the tool does not
// print the same words twice when a run ends with them as its status too.
// Through a ConsoleLog they carry its error mark; a quiet notice is only
// remembered (while the monitor tries to reopen a lost port).
class ConsoleNotice : public StderrNotice {
public:
    void Show(const std::string& text) override {
        last = text;
        if (quiet) return;
        if (log != nullptr)
            log->Error(text);
        else
            StderrNotice::Show(text);
    }
    std::string last;
    const ConsoleLog* log = nullptr;
    bool quiet = false;
};
