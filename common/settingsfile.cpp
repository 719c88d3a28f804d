#include "settingsfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

SettingsFileText Failed(FileResult result, bool missing = false) {
    return {std::move(result), missing, {}};
}

}  // namespace

SettingsFileText ReadSettingsFile(const std::string& path, std::size_t limit) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return Failed(FileResult::SystemFailure(path, error), error == ENOENT);
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        close(fd);
        return Failed(folder ? FileResult::SystemFailure(path, EISDIR)
                             : FileResult{false, path + ": not a regular file", true});
    }
    // One byte more than the limit tells a file that is too large, even one
    // that grows while it is read.
    SettingsFileText read;
    read.text.resize(limit + 1);
    std::size_t received = 0;
    while (received < read.text.size()) {
        const ssize_t got = ::read(fd, read.text.data() + received, read.text.size() - received);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            return Failed(FileResult::SystemFailure(path, error));
        }
        received += static_cast<std::size_t>(got);
    }
    close(fd);
    if (received > limit)
        return Failed(
            {false, path + ": larger than " + std::to_string(limit / 1024) + " KiB", true});
    read.text.resize(received);
    if (read.text.starts_with(kUtf8Mark)) read.text.erase(0, kUtf8Mark.size());
    return read;
}

std::string EscapeControlCharacters(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            escaped += c;
            continue;
        }
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02X", byte);
        escaped += code;
    }
    return escaped;
}
