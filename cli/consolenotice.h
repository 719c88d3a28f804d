#pragma once

#include <string>

#include "consolelog.h"
#include "notice.h"

// Notices of the tool: error lines of its log on standard error (with
// Telegraf's mark in the line-protocol mode). A quiet notice says nothing,
// while the monitor tries to reopen a lost port.
class ConsoleNotice : public Notice {
public:
    explicit ConsoleNotice(const ConsoleLog& log) : log_(log) {}
    void Show(const std::string& text) override {
        if (!quiet) log_.Error(text);
    }
    bool quiet = false;

private:
    const ConsoleLog& log_;
};
