#include "measurementfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "byteorder.h"
#include "tarviktexts.h"

namespace measurement_file {
namespace {

constexpr std::size_t kMaskAt = 2;
constexpr std::size_t kCountAt = 6;
constexpr std::size_t kValueSize = 8;
// No valid file is longer than n = 86399 with all ten channels; bytes past
// that are never read.
constexpr std::size_t kLargestFile =
    kHeaderSize + kValueSize * CTarvikDoc::kLastSlot * (1 + CTarvikDoc::kChannels);

std::size_t FileSize(std::size_t count, std::uint32_t mask) {
    return kHeaderSize + kValueSize * count * (1 + std::popcount(mask));
}

FileResult FileError() {
    return FileResult::Failure(tarvik_text::kFileError);
}

}  // namespace

std::vector<std::uint8_t> Serialize(const CTarvikDoc& doc, std::uint32_t mask) {
    mask &= kAllChannelsMask;
    const std::int32_t n = doc.SampleCount();
    const auto count = static_cast<std::size_t>(n);
    std::vector<std::uint8_t> bytes(FileSize(count, mask));  // zeroed: the filler
    std::uint8_t* out = bytes.data();
    out[0] = kMagic[0];
    out[1] = kMagic[1];
    PutLittle(out + kMaskAt, mask);
    PutLittle(out + kCountAt, n);
    PutLittleArray(out + kHeaderSize, doc.TimeStamps(), count);
    out += kHeaderSize + kValueSize * count;
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        if (!(mask & (1u << k))) continue;
        PutLittleArray(out, doc.Temperatures(k), count);
        out += kValueSize * count;
    }
    return bytes;
}

FileResult Save(const std::string& path, const CTarvikDoc& doc, std::uint32_t mask) {
    const std::vector<std::uint8_t> bytes = Serialize(doc, mask);
    return ReplaceFileAtomically(path, bytes.data(), bytes.size());
}

FileResult Load(const std::uint8_t* bytes, std::size_t size, CTarvikDoc& doc, const Clock& clock,
                std::uint32_t* storedMask) {
    if (size < sizeof kMagic || bytes[0] != kMagic[0] || bytes[1] != kMagic[1]) return FileError();
    if (size < kCountAt) return FileError();
    const auto mask = GetLittle<std::uint32_t>(bytes + kMaskAt);
    if (mask > kAllChannelsMask) return FileError();
    if (size < kHeaderSize) return FileError();
    const auto n = GetLittle<std::int32_t>(bytes + kCountAt);
    if (n < 0 || n > CTarvikDoc::kLastSlot) return FileError();
    const auto count = static_cast<std::size_t>(n);
    // A file that ends before its blocks do is refused before anything is
    // copied, so the store never holds half a file.
    if (size < FileSize(count, mask)) return FileError();

    GetLittleArray(doc.TimeStamps(), bytes + kHeaderSize, count);
    std::fill_n(doc.HeldChannels(), count, std::uint16_t{0});           // a file cannot say
    const std::uint8_t* in = bytes + kHeaderSize + kValueSize * count;  // past the filler
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        if (!(mask & (1u << k))) {
            std::fill_n(doc.Temperatures(k), count, CTarvikDoc::kNoValue);
            std::fill_n(doc.Humidities(k), count, CTarvikDoc::kNoValue);
            continue;
        }
        GetLittleArray(doc.Temperatures(k), in, count);
        in += kValueSize * count;
    }
    doc.SetSampleCount(n);
    doc.SetTimeStamp(n, static_cast<std::int32_t>(clock.Now()));
    if (storedMask) *storedMask = mask;
    return FileResult::Success();
}

FileResult Open(const std::string& path, CTarvikDoc& doc, const Clock& clock,
                std::uint32_t* storedMask) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        // The window's message for it; a tool says the system's (TextFor).
        FileResult failure = FileResult::Failure(tarvik_text::kFileOpenError);
        failure.systemError = errno;
        return failure;
    }
    // Without waiting, and only a regular file: a FIFO would block the open
    // and a device such as /dev/zero never ends.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return FileResult::SystemFailure(path, errno);
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return S_ISDIR(status.st_mode) ? FileResult::SystemFailure(path, EISDIR) : FileError();
    }

    std::vector<std::uint8_t> bytes(
        std::min(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)), kLargestFile));
    std::size_t received = 0;
    while (received < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + received, bytes.size() - received);
        if (got == 0) break;  // shorter than it was a moment ago
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            return FileResult::SystemFailure(path, error);
        }
        received += static_cast<std::size_t>(got);
    }
    close(fd);
    return Load(bytes.data(), received, doc, clock, storedMask);
}

}  // namespace measurement_file
