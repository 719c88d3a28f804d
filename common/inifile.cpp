#include "inifile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "channels.h"
#include "fileresult.h"

namespace {

// Byte positions in ComPort.ini (UTF-16LE, one character is two bytes).
constexpr std::size_t kPortOffset = 48;
constexpr std::size_t kSpeedOffset = 74;
constexpr std::size_t kSpeedSecondDigitOffset = 76;
constexpr std::size_t kComPortReadSize = kSpeedSecondDigitOffset + 1;

constexpr std::size_t kColorFileSize = 180;
constexpr std::size_t kColorReadSize = 170;

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Reads up to `limit` bytes from the start of `name` into `bytes`.
bool ReadHead(const char* name, std::size_t limit, std::vector<unsigned char>& bytes,
              std::string& error) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bytes.assign(limit, 0);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return true;
}

// Creates or truncates `name` and writes all of `bytes`.
bool WriteWhole(const char* name, const std::vector<unsigned char>& bytes, std::string& error) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (const int failed = WriteAll(fd, bytes.data(), bytes.size()); failed != 0) {
        error = std::strerror(failed);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {  // a full disk may only show here
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

CIniFile::~CIniFile() = default;

void CIniFile::ParseComPort(const unsigned char* bytes, std::size_t size, int* port, int* speed) {
    // The readers take the low byte of the character at a fixed position; a
    // file too short to hold a value gives that value's default.
    if (port != nullptr)
        *port =
            size > kPortOffset ? static_cast<signed char>(bytes[kPortOffset]) - '0' : kDefaultPort;
    if (speed != nullptr) {
        if (size <= kSpeedOffset) {
            *speed = kDefaultSpeed;
            return;
        }
        *speed = static_cast<signed char>(bytes[kSpeedOffset]) - '0';
        if (size > kSpeedSecondDigitOffset && IsDigit(bytes[kSpeedSecondDigitOffset]))
            *speed = *speed * 10 + (bytes[kSpeedSecondDigitOffset] - '0');
    }
}

bool CIniFile::WriteComFile(int* port, int* speed) {
    char text[96];
    std::snprintf(text, sizeof text, "[ComSettings] ComPort = %d BaudRate = %d   ", *port, *speed);
    std::vector<unsigned char> bytes;
    for (const char* c = text; *c != '\0'; ++c) {
        bytes.push_back(static_cast<unsigned char>(*c));  // UTF-16LE of ASCII
        bytes.push_back(0);
    }
    return WriteWhole(kComPortFile, bytes, lastError_);
}

bool CIniFile::ReadComFile(int* port, int* speed) {
    std::vector<unsigned char> bytes;
    if (!ReadHead(kComPortFile, kComPortReadSize, bytes, lastError_)) return false;
    ParseComPort(bytes.data(), bytes.size(), port, speed);
    return true;
}

bool CIniFile::ReadNumComPort(int* port) {
    std::vector<unsigned char> bytes;
    if (!ReadHead(kComPortFile, kComPortReadSize, bytes, lastError_)) return false;
    ParseComPort(bytes.data(), bytes.size(), port, nullptr);
    return true;
}

bool CIniFile::ReadBaudRate(int* speed) {
    std::vector<unsigned char> bytes;
    if (!ReadHead(kComPortFile, kComPortReadSize, bytes, lastError_)) return false;
    ParseComPort(bytes.data(), bytes.size(), nullptr, speed);
    return true;
}

bool CIniFile::InitComPort(int* port, int* speed) {
    if (ReadComFile(port, speed)) return true;
    // No readable file: start from COM1 at 9600 and leave a file behind.
    *port = kDefaultPort;
    *speed = kDefaultSpeed;
    return WriteComFile(port, speed);
}

void CIniFile::ParseColors(const unsigned char* bytes, std::size_t size, unsigned long* colors) {
    if (size > kColorReadSize) size = kColorReadSize;
    int channel = 0;
    std::uint32_t value = 0;  // the file's arithmetic is 32-bit unsigned
    bool reached = true;      // channel 1 is always reset, even by an empty file
    colors[0] = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = bytes[i];
        if (IsDigit(c)) {
            value = value * 10u + static_cast<std::uint32_t>(c - '0');
            colors[channel] = value;
            reached = true;
        } else if (c == ' ') {
            if (!reached) colors[channel] = 0;  // an empty value still ends its channel
            if (++channel == kChannelCount) break;
            // The next channel is zeroed by its first byte, so channels the
            // text never reaches keep their colour.
            value = 0;
            reached = false;
        }
    }
}

bool CIniFile::WriteColorFile(unsigned long* colors) {
    std::vector<unsigned char> bytes;
    bytes.reserve(kColorFileSize);
    for (int i = 0; i < kChannelCount; ++i) {
        char line[24];
        const int n =
            std::snprintf(line, sizeof line, "%d \n", static_cast<std::int32_t>(colors[i]));
        bytes.insert(bytes.end(), line, line + n);
    }
    bytes.resize(kColorFileSize, 0);  // at most 130 text bytes, so always padded
    return WriteWhole(kColorFile, bytes, lastError_);
}

bool CIniFile::ReadColorFile(unsigned long* colors) {
    std::vector<unsigned char> bytes;
    if (!ReadHead(kColorFile, kColorReadSize, bytes, lastError_)) return false;
    ParseColors(bytes.data(), bytes.size(), colors);
    return true;
}

bool CIniFile::InitColor(unsigned long* colors) {
    if (ReadColorFile(colors)) return true;
    for (int i = 0; i < kChannelCount; ++i) colors[i] = kDefaultColors[i];
    return WriteColorFile(colors);
}
