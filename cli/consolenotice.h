#pragma once

#include <string>

#include "notice.h"

// Notices on standard error, remembering the last one so the tool does not
// print the same words twice when a run ends with them as its status too.
class ConsoleNotice : public StderrNotice {
public:
    void Show(const std::string& text) override {
        StderrNotice::Show(text);
        last = text;
    }
    std::string last;
};
