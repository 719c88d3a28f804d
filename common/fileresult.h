#pragma once

#include <cstddef>
#include <string>
#include <utility>

// Outcome of a file operation: ok, or the text to show the user (the
// system's own text where the system refused).
struct FileResult {
    bool ok = true;
    std::string message;
    bool namesFile = false;  // the message begins with the file's name

    static FileResult Success() { return {}; }
    static FileResult Failure(std::string text) { return {false, std::move(text)}; }
    // The system's text for an errno value.
    static FileResult SystemFailure(int error);
    // "path: " and the system's text, so the user knows which file failed.
    static FileResult SystemFailure(const std::string& path, int error);
};

// Writes all size bytes to fd, going on after interrupted and short writes.
// Returns 0 or the errno of the failing write.
int WriteAll(int fd, const void* data, std::size_t size);
