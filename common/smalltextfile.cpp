#include "smalltextfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

FileResult ReadSmallTextFile(const std::string& path, std::size_t maxBytes, std::string& text,
                             bool* missing) {
    if (missing) *missing = false;
    // Non-blocking, so that opening a FIFO nobody writes to returns at once.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT && missing) *missing = true;
        return FileResult::SystemFailure(path, error);
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) return FileResult::SystemFailure(path, errno);
    if (!S_ISREG(status.st_mode)) return {false, path + ": not a regular file", true};
    if (static_cast<std::size_t>(status.st_size) > maxBytes)
        return {false, path + ": larger than " + std::to_string(maxBytes) + " bytes", true};
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return FileResult::SystemFailure(path, errno);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
        // The file may grow between fstat and here.
        if (content.size() > maxBytes)
            return {false, path + ": larger than " + std::to_string(maxBytes) + " bytes", true};
    }
    if (content.starts_with(kByteOrderMark)) content.erase(0, kByteOrderMark.size());
    text = std::move(content);
    return FileResult::Success();
}
