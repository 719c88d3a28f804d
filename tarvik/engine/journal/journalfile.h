#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// File-level steps of the capture journal, shared by the writer and by the
// restore: where journals live, creating one under its lock, taking the
// lock of an existing one, reading it.
//
// The lock is flock() on the open journal: it lives exactly as long as the
// program that holds the file open, so a journal whose lock can be taken
// belongs to no running program.
namespace journal_file {

// $XDG_STATE_HOME/klv7306, by default ~/.local/state/klv7306.
std::string DefaultFolder();
// Creates folder and its parents (mode 0700 for new ones).
bool MakeFolder(const std::string& folder, std::string* error);

// Creates path holding the journal header, locked by the returned
// descriptor. An existing file is never replaced: the journal is written
// under a temporary name and then linked to path. -1 with the reason.
int CreateLocked(const std::string& path, std::string* error);

enum class LockResult { Taken, Busy, Missing, Failed };
inline constexpr const char* kNotARegularFile = "not a regular file";
// Opens path for reading and takes its lock without waiting. Anything but a
// regular file (a FIFO, a device) is refused with kNotARegularFile.
LockResult TakeLock(const std::string& path, int* fd, std::string* error);

// Reads the file from its start to its end, handing each piece read to
// arrived; the bytes read in all in *total (if given).
using PieceArrived = std::function<void(const std::uint8_t* piece, std::size_t size)>;
// With more, reading ends early once it says no more is wanted.
bool ReadPieces(int fd, const PieceArrived& arrived, std::size_t* total, std::string* error,
                const std::function<bool()>& more = {});

std::string SystemText(int error);

}  // namespace journal_file
