#pragma once

#include <cstddef>
#include <string>

#include "fileresult.h"

// Reads a small settings file whole: a regular file only (a FIFO or a device
// is refused at once, never waited on), at most maxBytes, a UTF-8 byte order
// mark at its start dropped. missing is set when the file is not there, so
// a caller can treat that as "no settings" rather than as a failure.
// Failures name the file.
FileResult ReadSmallTextFile(const std::string& path, std::size_t maxBytes, std::string& text,
                             bool* missing = nullptr);
