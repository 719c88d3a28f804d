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
    // The errno behind a failure the system reported, 0 for none. A window
    // may show a text of its own for it (an open whose file status cannot be
    // read); TextFor says what the system said.
    int systemError = 0;

    static FileResult Success() { return {}; }
    static FileResult Failure(std::string text) { return {false, std::move(text)}; }
    // The system's text for an errno value.
    static FileResult SystemFailure(int error);
    // "path: " and the system's text, so the user knows which file failed.
    static FileResult SystemFailure(const std::string& path, int error);

    // The failure as a tool tells it, naming the file: the system's own
    // words where it refused ("day.kr: No such file or directory"), else
    // the message with "path: " before it unless it names the file already.
    std::string TextFor(const std::string& path) const;
};

// Writes all size bytes to fd, going on after interrupted and short writes.
// Returns 0 or the errno of the failing write.
int WriteAll(int fd, const void* data, std::size_t size);
