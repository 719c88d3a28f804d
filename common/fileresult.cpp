#include "fileresult.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

FileResult FileResult::SystemFailure(int error) {
    return Failure(std::generic_category().message(error));
}

FileResult FileResult::SystemFailure(const std::string& path, int error) {
    return {false, path + ": " + std::generic_category().message(error), true};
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
