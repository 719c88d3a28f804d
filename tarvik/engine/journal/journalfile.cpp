#include "journalfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "fileresult.h"
#include "journalcodec.h"

namespace journal_file {

std::string SystemText(int error) {
    return std::generic_category().message(error);
}

std::string DefaultFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // The base directory rules ignore a relative value.
    if (state && state[0] == '/') return std::string(state) + "/klv7306";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.local/state/klv7306";
}

bool MakeFolder(const std::string& folder, std::string* error) {
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = part + ": " + SystemText(errno);
            return false;
        }
    }
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        *error = folder + ": " + SystemText(ENOTDIR);
        return false;
    }
    return true;
}

namespace {

int CreateLockedOnce(const std::string& path, std::string* error, int* failure) {
    const std::string temporary = path + ".new";
    int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Left by a program that died while creating it, unless one is
        // creating it right now (then its lock is held).
        int stale = -1;
        std::string ignored;
        if (TakeLock(temporary, &stale, &ignored) == LockResult::Taken) {
            unlink(temporary.c_str());
            close(stale);
        }
        fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        *failure = errno;
        *error = path + ": " + SystemText(errno);
        return -1;
    }
    const auto header = journal_format::EncodeHeader();
    *failure = 0;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        *failure = errno;
    else if (const int failed = WriteAll(fd, header.data(), header.size()); failed != 0)
        *failure = failed;
    else if (link(temporary.c_str(), path.c_str()) != 0)  // never over an existing file
        *failure = errno;
    unlink(temporary.c_str());
    if (*failure != 0) {
        close(fd);
        *error = path + ": " + SystemText(*failure);
        return -1;
    }
    return fd;
}

}  // namespace

int CreateLocked(const std::string& path, std::string* error) {
    // A starting program clears away leftovers of cut-short creations; it
    // may take a fresh one for such in the instant before its lock is held.
    // The link then finds no file: create it again.
    int failure = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = CreateLockedOnce(path, error, &failure);
        if (fd >= 0 || failure != ENOENT) return fd;
    }
    return -1;
}

LockResult TakeLock(const std::string& path, int* fd, std::string* error) {
    // Without waiting: a FIFO would block the open until a writer comes.
    *fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (*fd < 0) {
        *error = path + ": " + SystemText(errno);
        return errno == ENOENT ? LockResult::Missing : LockResult::Failed;
    }
    // A journal is a regular file; a device such as /dev/zero never ends.
    struct stat status {};
    if (fstat(*fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(*fd);
        *fd = -1;
        *error = path + ": " + kNotARegularFile;
        return LockResult::Failed;
    }
    if (flock(*fd, LOCK_EX | LOCK_NB) == 0) return LockResult::Taken;
    const int failure = errno;
    close(*fd);
    *fd = -1;
    *error = path + ": " + SystemText(failure);
    return failure == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
}

bool ReadPieces(int fd, const PieceArrived& arrived, std::size_t* total, std::string* error,
                const std::function<bool()>& more) {
    // Pieces small enough to stay in the cache for whoever looks at them,
    // read into the same memory each time.
    constexpr std::size_t kPiece = 256 * 1024;
    std::vector<std::uint8_t> piece(kPiece);
    std::size_t received = 0;
    while (!more || more()) {
        const ssize_t got = pread(fd, piece.data(), piece.size(), static_cast<off_t>(received));
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            *error = SystemText(errno);
            return false;
        }
        received += static_cast<std::size_t>(got);
        arrived(piece.data(), static_cast<std::size_t>(got));
    }
    if (total) *total = received;
    return true;
}

}  // namespace journal_file
