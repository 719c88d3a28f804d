#include "fileresult.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

FileResult FileResult::SystemFailure(int error) {
    FileResult result = Failure(std::generic_category().message(error));
    result.systemError = error;
    return result;
}

FileResult FileResult::SystemFailure(const std::string& path, int error) {
    return {false, path + ": " + std::generic_category().message(error), true, error};
}

std::string FileResult::TextFor(const std::string& path) const {
    if (namesFile) return message;
    if (systemError != 0) return path + ": " + std::generic_category().message(systemError);
    return path + ": " + message;
}

int WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}
