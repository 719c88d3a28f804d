#pragma once

#include <cstdio>
#include <string>

// Where the window programs tell the port's line-error texts ("WF error 5\n"):
// standard output, seen when they were started from a terminal.
inline void PrintLineErrorToStdout(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}
