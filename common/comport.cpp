#include "comport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "commontexts.h"
#include "portaccess.h"
#include "portsfolder.h"
#include "speedlist.h"
#include "ttyline.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

using ReadTimeouts = CComPort::ReadTimeouts;

// Waits until fd is ready for `events` or `until` passes; false on time-out.
// Sets `failed` when the wait itself fails or the line hangs up.
// A signal does not shorten the wait: it goes on to the same deadline.
bool WaitReady(int fd, short events, SteadyClock::time_point until, bool& failed) {
    pollfd pfd{fd, events, 0};
    int ready = -1;
    do {
        const auto left = until - SteadyClock::now();
        if (left <= SteadyClock::duration::zero()) return false;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(ns / 1000000000),
                               static_cast<long>(ns % 1000000000)};
        ready = ppoll(&pfd, 1, &timeout, nullptr);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        failed = true;
        return false;
    }
    if (ready == 0) return false;
    if ((pfd.revents & events) != 0) return true;
    failed = true;  // POLLHUP, POLLERR or POLLNVAL without data
    return false;
}

// One open port: the descriptor and what its line-error counters said at
// the open. Closing drops the exclusive mark and the flock.
class OpenedComPort : public OpenedLine {
public:
    OpenedComPort(int fd, LineErrorSink lineErrors, ReadTimeouts timeouts)
        : fd_(fd), lineErrors_(std::move(lineErrors)), timeouts_(timeouts) {}
    ~OpenedComPort() override {
        // A pseudo-terminal keeps its exclusive mark while the other end
        // lives, which would lock every later open out; a real port drops it
        // anyway.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);  // also drops the flock
    }

    std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) override;
    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override;
    void DiscardInput() override { ttyline::DiscardInput(fd_); }

    // Once the line is set up: the counts later line errors are told by.
    void RememberErrorCounts() {
        ttyline::ErrorCounts counts;
        if (ttyline::ReadErrorCounts(fd_, &counts))
            countsAtOpen_ = {counts.frame, counts.parity, counts.overrun, counts.brk, true};
    }

private:
    struct LineErrorCounts {
        int frame = 0, parity = 0, overrun = 0, brk = 0;
        bool known = false;  // false where the device keeps no counters (a pty)
    };
    bool LineErrorSeen();

    int fd_;
    LineErrorSink lineErrors_;
    ReadTimeouts timeouts_;
    LineErrorCounts countsAtOpen_;
    bool lineFailed_ = false;
};

bool OpenedComPort::LineErrorSeen() {
    if (lineFailed_) return true;
    if (!countsAtOpen_.known) return false;
    ttyline::ErrorCounts now;
    if (!ttyline::ReadErrorCounts(fd_, &now)) return false;
    // Like abort-on-error: once a line error is counted, the port stays
    // failed until it is reopened.
    lineFailed_ = now.frame != countsAtOpen_.frame || now.parity != countsAtOpen_.parity ||
                  now.overrun != countsAtOpen_.overrun || now.brk != countsAtOpen_.brk;
    return lineFailed_;
}

std::uint32_t OpenedComPort::Write(const std::uint8_t* buffer, std::uint32_t count) {
    const auto deadline =
        SteadyClock::now() + timeouts_.totalConstant + timeouts_.totalPerByte * std::int64_t{count};
    std::uint32_t written = 0;
    int error = 0;
    if (LineErrorSeen()) {
        error = EIO;
    } else {
        while (written < count) {
            bool failed = false;
            if (!WaitReady(fd_, POLLOUT, deadline, failed)) {
                if (failed) error = errno != 0 ? errno : EIO;
                break;  // the write time-out ends the write, not an error
            }
            const ssize_t n = ::write(fd_, buffer + written, count - written);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = errno;
                break;
            }
            written += static_cast<std::uint32_t>(n);
        }
    }
    if (error != 0 && lineErrors_) {
        char text[32];
        std::snprintf(text, sizeof text, kWriteFailedFormat, error);
        lineErrors_(text);
    }
    return written;
}

std::uint32_t OpenedComPort::Read(std::uint8_t* buffer, std::uint32_t count) {
    const std::uint32_t wanted = count & 0xFFFF;
    if (wanted == 0) return 0;
    if (LineErrorSeen()) return 0;
    const auto start = SteadyClock::now();
    const auto totalDeadline =
        start + timeouts_.totalConstant + timeouts_.totalPerByte * std::int64_t{wanted};
    std::uint32_t got = 0;
    while (got < wanted) {
        // After the first byte, a 50 ms pause ends the block too.
        auto until = totalDeadline;
        if (got > 0) until = std::min(until, SteadyClock::now() + timeouts_.byteGap);
        bool failed = false;
        if (!WaitReady(fd_, POLLIN, until, failed)) {
            if (failed) return 0;
            break;
        }
        const ssize_t n = ::read(fd_, buffer + got, wanted - got);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return 0;
        if (n == 0) break;  // readable but empty: the line has gone
        got += static_cast<std::uint32_t>(n);
    }
    if (LineErrorSeen()) return 0;
    return got;
}

}  // namespace

CComPort::CComPort(LineErrorSink lineErrors, ReadTimeouts timeouts)
    : lineErrors_(std::move(lineErrors)), timeouts_(timeouts) {}

CComPort::~CComPort() = default;

void CComPort::Tell(const std::string& text) const {
    if (lineErrors_) lineErrors_(text);
}

std::unique_ptr<OpenedLine> CComPort::Open(const std::string& portName,
                                           const std::string& speedText, Notice& notice) {
    const std::string device = ResolvePortDevice(portName);
    auto fail = [&](int fd) -> std::unique_ptr<OpenedLine> {
        if (fd >= 0) ::close(fd);
        notice.Show(kPortAccessErrorPrefix + portName);
        return nullptr;
    };

    // Non-blocking open, so a modem line without carrier cannot hang us.
    const int fd =
        device.empty() ? -1 : ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Every program says the same about a missing group membership, on
        // the port's error output (the tool's log marks it); the window
        // programs' message box stays as it is.
        if (!device.empty() && (errno == EACCES || errno == EPERM))
            Tell(PortPermissionText(device, CheckPortAccess(device)) + "\n");
        return fail(-1);
    }
    // /dev/null, a plain file or a pipe opens as well as a port would, then
    // takes every request and never answers: no run could tell it apart
    // from a silent instrument, so it is refused here.
    if (!::isatty(fd)) {
        Tell(device + " is not a serial port (no terminal device)\n");
        return fail(fd);
    }
    // No sharing: TIOCEXCL keeps out other users, flock also keeps out root
    // and a second open from this process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(fd);

    // From here the port is ours: the opened line closes it, failed or not.
    auto line = std::make_unique<OpenedComPort>(fd, lineErrors_, timeouts_);
    const int flags = ::fcntl(fd, F_GETFL);
    bool ready = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    ready = ready && ::ioctl(fd, TIOCEXCL) == 0;
    // Bytes left on the line from an earlier session (say, the answer to a
    // request whose run had already ended) are no answer to anything of ours.
    ready = ready && ttyline::DiscardQueues(fd) == 0;
    ready = ready && ttyline::SetRaw8N1(fd, SpeedRateOfText(speedText) /* 0 keeps the rate */) == 0;
    if (!ready) {
        // A line that could not be set up (a rate the device will not make)
        // is no working port; it is closed, not handed out.
        line.reset();
        return fail(-1);
    }
    line->RememberErrorCounts();
    return line;
}
