#include "atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "tarviktexts.h"

namespace {

mode_t NewFileMode() {
    // umask can only be read by setting it; put it straight back.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The path a write should replace: a symlink's target, else the path itself.
std::string ResolveTarget(const std::string& path) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    // A link to a file not there yet: create that file, as a plain create
    // through the link would, rather than replace the link itself.
    const ssize_t length = readlink(path.c_str(), resolved, sizeof resolved - 1);
    if (length <= 0) return path;
    const std::string target(resolved, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (target.front() == '/' || slash == std::string::npos) return target;
    return path.substr(0, slash + 1) + target;
}

bool SyncFolder(const std::string& folder, int* error) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    const bool synced = fsync(fd) == 0;
    if (!synced) *error = errno;
    close(fd);
    return synced;
}

}  // namespace

FileResult ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size) {
    return ReplaceFileAtomically(path, [&](int fd) { return WriteAll(fd, data, size); });
}

FileResult ReplaceFileAtomically(const std::string& path, const std::function<int(int fd)>& fill) {
    const std::string target = ResolveTarget(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return FileResult::Failure(tarvik_text::kFileAccessError);
    // A read-only file stays protected, as it would be from being overwritten.
    if (exists && access(target.c_str(), W_OK) != 0) return FileResult::SystemFailure(path, errno);

    std::string temporary = folder + "." + name + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return FileResult::SystemFailure(path, errno);
    fchmod(fd, exists ? (old.st_mode & 07777) : NewFileMode());

    // On the disk before the rename: a power cut then leaves the old file or
    // the whole new one, never an empty one under the old name.
    int error = fill(fd);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return FileResult::SystemFailure(path, error);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        unlink(temporary.c_str());
        return exists ? FileResult::Failure(tarvik_text::kFileAccessError)
                      : FileResult::SystemFailure(path, error);
    }
    // The folder too, so the new name survives a power cut; only then may a
    // caller delete what the file replaces (a run's journal).
    if (!SyncFolder(folder, &error)) return FileResult::SystemFailure(path, error);
    return FileResult::Success();
}
