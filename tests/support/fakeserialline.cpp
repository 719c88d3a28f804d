/*
 * Plays a serial line from a script held in memory. Open hands out an Opened object that passes
 * each call back to the FakeSerialLine, so the script, the counters and the recorded writes
 * outlive a close and can be checked afterwards. A read takes its bytes from what is already
 * waiting, then from the queued reads, then from the responder. One line can be open at a time,
 * and destroying the Opened frees the port.
 */
#include "fakeserialline.h"

#include <algorithm>
#include <cstring>

#include "commontexts.h"

// What the scripted line hands out: every call goes to the line's script.
class FakeSerialLine::Opened : public OpenedLine {
public:
    explicit Opened(FakeSerialLine& line) : line_(line) {}
    ~Opened() override { line_.Close(); }
    std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) override {
        return line_.Write(buffer, count);
    }
    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override {
        return line_.Read(buffer, count);
    }
    void DiscardInput() override { line_.DiscardInput(); }

private:
    FakeSerialLine& line_;
};

void FakeSerialLine::QueueSilence(int count) {
    for (int i = 0; i < count; ++i) reads_.emplace_back();
}

void FakeSerialLine::QueueSplit(const Bytes& reply, std::size_t at) {
    // A split point past the end is pulled back to it, so the second read is then empty, which the
    // reader sees as silence.
    at = std::min(at, reply.size());
    const auto middle = reply.begin() + static_cast<std::ptrdiff_t>(at);
    reads_.emplace_back(reply.begin(), middle);
    reads_.emplace_back(middle, reply.end());
}

std::unique_ptr<OpenedLine> FakeSerialLine::Open(const std::string& portName,
                                                 const std::string& speedText, Notice& notice) {
    ++opens;
    openedName = portName;
    openedSpeed = speedText;
    if (failOpen || missingPorts.contains(portName) || open_) {  // no sharing either
        notice.Show(kPortAccessErrorPrefix + portName);
        return nullptr;
    }
    open_ = true;
    // Opening again repairs a failed line, but the queued reads stay, so a script can run on
    // across a reopening.
    lineFailed_ = false;
    waiting_.clear();  // the real port discards what waits at open, too
    return std::make_unique<Opened>(*this);
}

std::uint32_t FakeSerialLine::Write(const std::uint8_t* buffer, std::uint32_t count) {
    if (!Usable()) return 0;
    writes.emplace_back(buffer, buffer + count);
    // Several writes before a read are joined, and the responder sees them as one request.
    unanswered_.insert(unanswered_.end(), buffer, buffer + count);
    return count;
}

std::uint32_t FakeSerialLine::Read(std::uint8_t* buffer, std::uint32_t count) {
    ++readCalls;
    if (!Usable()) return 0;
    Bytes bytes;
    if (!waiting_.empty()) {  // what has arrived comes first
        bytes.swap(waiting_);
    } else if (!reads_.empty()) {
        bytes = std::move(reads_.front());
        reads_.pop_front();
    } else if (responder) {
        bytes = responder(unanswered_);
    }
    // Cleared after every usable read, even a scripted one, so the responder never gets a request
    // that an earlier read has dealt with.
    unanswered_.clear();
    // Only the low 16 bits of the count are used, so 0x10000 asks for nothing.
    const std::size_t wanted = count & 0xFFFF;
    if (bytes.size() > wanted) {  // the rest waits for the next read
        // If 58 bytes come in for a read of 20, the first 20 are returned and 38 wait for the next
        // read.
        waiting_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(wanted), bytes.end());
        bytes.resize(wanted);
    }
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<std::uint32_t>(bytes.size());
}

void FakeSerialLine::DiscardInput() {
    if (!Usable()) return;
    ++discards;
    // Only bytes that have arrived are dropped; reads still queued have not come in yet and are
    // kept.
    waiting_.clear();
}

void FakeSerialLine::Close() {
    ++closes;
    open_ = false;
}
