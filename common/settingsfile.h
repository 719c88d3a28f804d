#pragma once

#include <cstddef>
#include <string>

#include "fileresult.h"

// Reading a small settings file of our own (Limits.ini and the like) from a
// path a user may point anywhere: only a regular file is read, its open
// never waits (a FIFO would hang the start until a writer came), and no more
// than a settings file can sensibly hold (a device such as /dev/zero never
// ends). A UTF-8 byte order mark at its start, as some editors write, is
// left out of the text.
inline constexpr std::size_t kSettingsFileLimit = 64 * 1024;

struct SettingsFileText {
    FileResult result;     // failures name the file
    bool missing = false;  // the failure is that there is no such file
    std::string text;
};

SettingsFileText ReadSettingsFile(const std::string& path, std::size_t limit = kSettingsFileLimit);

// text with every control character (and DEL) written as \xNN, so a refused
// line shows what it holds and cannot move the terminal's cursor.
std::string EscapeControlCharacters(const std::string& text);
