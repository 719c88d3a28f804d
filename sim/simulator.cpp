#include "simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "framescanner.h"
#include "instrument.h"
#include "ttyline.h"
#include "wireframe.h"

namespace sim {

namespace {

constexpr int kIdleMs = 20;      // how often a wait without a client looks again
constexpr int kStalledMs = 200;  // a frame that stops arriving this long is junk
constexpr std::uint16_t kReplyAddress = 0xFFFF;
// Junk put in front of a reply. Two bytes keep a ten-channel reply within
// the 60 bytes a client reads, and no header can start in them: the length
// byte of a reply would then have to be below 5.
constexpr std::uint8_t kGarbage[] = {0x55, 0xAA};
// After its last reply the line stays up until the next request or this
// long, so the reply can still be read: a hang-up discards unread bytes.
constexpr auto kHangupLinger = std::chrono::milliseconds(500);

bool IsEvery(int every, int number) {
    return every > 0 && number % every == 0;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char two[4];
    for (std::uint8_t byte : bytes) {
        std::snprintf(two, sizeof two, "%02X ", byte);
        text += two;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

Simulator::Simulator(Options options) : options_(std::move(options)) {}

Simulator::~Simulator() {
    Stop();
}

bool Simulator::Start(std::string* error) {
    if (serving_) {
        *error = "the simulator is already running";
        return false;
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
        *error = SystemError("cannot open a pseudo-terminal");
        Stop();
        return false;
    }
    devicePath_ = name;
    // The master's settings are the slave's: raw, so no echo or line editing
    // touches the bytes before the client sets its own mode.
    termios mode{};
    bool ready = tcgetattr(master_, &mode) == 0;
    cfmakeraw(&mode);
    ready = ready && tcsetattr(master_, TCSANOW, &mode) == 0;
    ready = ready && fcntl(master_, F_SETFL, O_NONBLOCK) == 0;
    int pipeEnds[2];
    if (!ready || pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = SystemError("cannot set up the pseudo-terminal");
        Stop();
        return false;
    }
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    if (!options_.link.empty() && !MakeLink(error)) {
        Stop();
        return false;
    }
    instrument_ = std::make_unique<Instrument>(options_);
    stopping_ = false;
    lineDropped_ = false;
    hangupDue_.reset();
    serving_ = true;
    thread_ = std::thread(&Simulator::Serve, this);
    return true;
}

void Simulator::Stop() {
    if (thread_.joinable()) {
        stopping_ = true;
        const std::uint8_t wake = 1;
        [[maybe_unused]] ssize_t ignored = write(wakeWrite_, &wake, 1);
        thread_.join();
    }
    serving_ = false;
    for (int* fd : {&master_, &wakeRead_, &wakeWrite_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    if (linkMade_) {
        // Only our own link: something else may have taken the name since.
        std::error_code ec;
        if (std::filesystem::read_symlink(options_.link, ec) == devicePath_)
            std::filesystem::remove(options_.link, ec);
        linkMade_ = false;
    }
}

bool Simulator::MakeLink(std::string* error) {
    namespace fs = std::filesystem;
    const fs::path link(options_.link);
    std::error_code ec;
    if (link.has_parent_path()) fs::create_directories(link.parent_path(), ec);
    if (ec) {
        *error = "cannot create the folder of " + options_.link + ": " + ec.message();
        return false;
    }
    const fs::file_status status = fs::symlink_status(link, ec);
    if (fs::exists(status) && !fs::is_symlink(status)) {
        *error = options_.link + " exists and is not a symbolic link";
        return false;
    }
    // A stale link from an earlier run is replaced in one step.
    const fs::path temporary = link.string() + ".new" + std::to_string(getpid());
    fs::remove(temporary, ec);
    fs::create_symlink(devicePath_, temporary, ec);
    if (!ec) fs::rename(temporary, link, ec);
    if (ec) {
        fs::remove(temporary, ec);
        *error = "cannot make the link " + options_.link + ": " + ec.message();
        return false;
    }
    linkMade_ = true;
    return true;
}

void Simulator::Serve() {
    FrameScanner scanner;
    auto lastByte = std::chrono::steady_clock::now();
    while (!stopping_) {
        pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {master_, POLLIN, 0}};
        if (poll(fds, 2, kIdleMs) < 0 && errno != EINTR) return;
        if (fds[0].revents != 0) return;
        if (hangupDue_ &&
            ((fds[1].revents & POLLIN) != 0 || std::chrono::steady_clock::now() >= *hangupDue_)) {
            HangUp();
            return;
        }
        bool noClient = (fds[1].revents & (POLLHUP | POLLERR)) != 0;
        if ((fds[1].revents & POLLIN) != 0) {
            std::uint8_t bytes[256];
            const ssize_t got = read(master_, bytes, sizeof bytes);
            if (got > 0) {
                scanner.Append(bytes, static_cast<std::size_t>(got));
                lastByte = std::chrono::steady_clock::now();
                if (!TakeFrames(scanner)) return;
                continue;
            }
            noClient = noClient || (got < 0 && errno == EIO);
        }
        // With the port closed by its client the master reports a hang-up
        // until the next open; wait for that open instead of spinning.
        if (noClient && !Wait(kIdleMs)) return;
        if (!scanner.Empty() &&
            std::chrono::steady_clock::now() - lastByte > std::chrono::milliseconds(kStalledMs)) {
            scanner.DropStalledByte();
            if (!TakeFrames(scanner)) return;
        }
    }
}

bool Simulator::TakeFrames(FrameScanner& scanner) {
    while (const std::optional<Frame> frame = scanner.Next()) {
        if (hangupDue_) {
            HangUp();
            return false;
        }
        if (!Answer(*frame)) return false;
    }
    return true;
}

bool Simulator::Answer(const Frame& request) {
    ++requestsSeen_;
    Log("request " + Hex(request.payload));
    if (options_.silent) return true;
    const std::optional<std::vector<std::uint8_t>> reply = instrument_->Answer(request.payload);
    if (!reply) {
        Log("no answer");
        return true;
    }
    if (options_.delayMs > 0 && !Wait(options_.delayMs)) return false;
    const int number = repliesSent_ + 1;
    std::vector<std::uint8_t> bytes =
        BuildFrameBytes(kReplyAddress, request.link1, request.link2, *reply);
    if (IsEvery(options_.badChecksumEvery, number)) bytes[bytes.size() - 2] ^= 0xFF;
    if (IsEvery(options_.garbageEvery, number))
        bytes.insert(bytes.begin(), std::begin(kGarbage), std::end(kGarbage));
    if (options_.paceLine &&
        !WaitFor(WireTime(request.payload.size() + wire_frame::kOverhead + bytes.size())))
        return false;
    bool sent = false;
    if (options_.splitGapMs > 0) {
        const auto middle = bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2);
        sent = WriteAll({bytes.begin(), middle});
        if (!Wait(options_.splitGapMs)) return false;
        sent = WriteAll({middle, bytes.end()}) && sent;
    } else {
        sent = WriteAll(bytes);
    }
    if (!sent) {
        Log("reply lost: the port is closed");
        return !stopping_;
    }
    ++repliesSent_;
    Log("reply " + Hex(bytes));
    if (options_.hangupAfter > 0 && repliesSent_ >= options_.hangupAfter)
        hangupDue_ = std::chrono::steady_clock::now() + kHangupLinger;
    return true;
}

void Simulator::HangUp() {
    Log("hanging up");
    // Told before the close: a client that sees the line die may ask at once.
    lineDropped_ = true;
    close(master_);
    master_ = -1;
}

bool Simulator::WriteAll(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(master_, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EAGAIN) {
            // The client is not reading: wait for room, or for Stop.
            pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {master_, POLLOUT, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return false;
            if (fds[0].revents != 0) return false;
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

std::chrono::microseconds Simulator::WireTime(std::size_t bytes) const {
    ttyline::LineFormat format;
    // The master reads the line settings its client gave the terminal.
    const unsigned rate = ttyline::QueryLineFormat(master_, &format) && format.outputRate > 0
                              ? format.outputRate
                              : 9600;
    return std::chrono::microseconds(static_cast<long long>(bytes) * 10 * 1'000'000 / rate);
}

bool Simulator::WaitFor(std::chrono::microseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    for (auto now = std::chrono::steady_clock::now(); now < end && !stopping_;
         now = std::chrono::steady_clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - now);
        const timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000),
                               static_cast<long>(left.count() % 1'000'000'000)};
        pollfd wake{wakeRead_, POLLIN, 0};
        if (ppoll(&wake, 1, &timeout, nullptr) > 0) break;
    }
    return !stopping_;
}

bool Simulator::Wait(int ms) {
    pollfd wake{wakeRead_, POLLIN, 0};
    while (poll(&wake, 1, ms) < 0 && errno == EINTR) {
    }
    return !stopping_;
}

void Simulator::Log(const std::string& line) const {
    if (options_.log) options_.log(line);
}

}  // namespace sim
