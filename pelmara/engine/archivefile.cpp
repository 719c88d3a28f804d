#include "archivefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "cp1251.h"
#include "pelmaratexts.h"

namespace {

FileResult Fail() {
    return FileResult::SystemFailure(errno);
}

// Writes all of bytes and closes fd; a failed close counts as a failed write.
FileResult WriteAndClose(int fd, const std::string& bytes) {
    if (const int failed = WriteAll(fd, bytes.data(), bytes.size()); failed != 0) {
        ::close(fd);
        return FileResult::SystemFailure(failed);
    }
    if (::close(fd) != 0) return Fail();
    return FileResult::Success();
}

}  // namespace

std::string ArchiveFile::Header(ArchiveDevice device) {
    // Every character of the header has a byte of its own in Windows-1251.
    const std::string all = ToCp1251(pelmara_text::kHeader);
    const int chars = device == ArchiveDevice::Klv7306_8 ? pelmara_text::kHeaderChars7306_8
                                                         : pelmara_text::kHeaderChars;
    return all.substr(0, static_cast<std::size_t>(chars));
}

FileResult ArchiveFile::Create(const std::string& path, ArchiveDevice device) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Fail();
    return WriteAndClose(fd, Header(device));
}

FileResult ArchiveFile::AppendLine(const std::string& path, const std::string& line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return Fail();
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        const FileResult failed = Fail();
        ::close(fd);
        return failed;
    }
    if (const int failed = WriteAll(fd, line.data(), line.size()); failed != 0) {
        // A full disk or a size limit takes part of a line: cut the file back
        // to its last whole line, so a spreadsheet never reads a torn one.
        [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
        ::close(fd);
        return FileResult::SystemFailure(failed);
    }
    if (::close(fd) != 0) return Fail();
    return FileResult::Success();
}

FileResult ArchiveFile::CanWrite(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            errno = EISDIR;
            return Fail();
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) return Fail();
        ::close(fd);
        return FileResult::Success();
    }
    if (errno != ENOENT) return Fail();
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return Fail();
    return FileResult::Success();
}
