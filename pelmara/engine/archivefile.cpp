#include "archivefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cp1251.h"
#include "pelmaratexts.h"

namespace {

bool Fail(std::string* error) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
}

// Writes all of bytes and closes fd; a failed close counts as a failed write.
bool WriteAndClose(int fd, const std::string& bytes, std::string* error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int reason = errno;
            ::close(fd);
            errno = reason;
            return Fail(error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return Fail(error);
    return true;
}

}  // namespace

std::string ArchiveFile::Header(ArchiveDevice device) {
    // Every character of the header has a byte of its own in Windows-1251.
    const std::string all = ToCp1251(pelmara_text::kHeader);
    const int chars = device == ArchiveDevice::Klv7306_8 ? pelmara_text::kHeaderChars7306_8
                                                         : pelmara_text::kHeaderChars;
    return all.substr(0, static_cast<std::size_t>(chars));
}

bool ArchiveFile::Create(const std::string& path, ArchiveDevice device, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(error);
    return WriteAndClose(fd, Header(device), error);
}

bool ArchiveFile::AppendLine(const std::string& path, const std::string& line, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return Fail(error);
    return WriteAndClose(fd, line, error);
}

bool ArchiveFile::CanWrite(const std::string& path, std::string* error) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            errno = EISDIR;
            return Fail(error);
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) return Fail(error);
        ::close(fd);
        return true;
    }
    if (errno != ENOENT) return Fail(error);
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return Fail(error);
    return true;
}
