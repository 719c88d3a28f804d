#pragma once

#include <string>

// How the core tells the user something that needs acknowledging (a modal
// message box in the window programs, a line on standard error in the
// command-line tool, a recorded text in tests).
class Notice {
public:
    virtual ~Notice() = default;
    virtual void Show(const std::string& text) = 0;
};

// Writes each notice as one line on standard error.
class StderrNotice : public Notice {
public:
    void Show(const std::string& text) override;
};
