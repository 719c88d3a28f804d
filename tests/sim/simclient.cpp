/*
 * Gives the simulator tests a client and the helpers to build requests and judge replies. A
 * SimSession starts a simulator and opens its device with a SimClient; a test then sends a frame,
 * takes the reply from one read and passes it to CheckedPayload or ReplyKind. Frame checks go
 * through the Kro classes rather than a second implementation here.
 */
#include "simclient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kro7306.h"
#include "wireframe.h"

const std::vector<std::uint8_t> kCurrentValuesRequest = {0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00,
                                                         0x02, 0x40, 0x05, 0x45, 0x00};
const std::vector<std::uint8_t> kArchiveRequest0102 = {0xFF, 0xFF, 0x01, 0x01, 0x05, 0x05, 0x02,
                                                       0x40, 0x06, 0x01, 0x02, 0x01, 0x4A, 0x00};

bool SimClient::Open(const std::string& device) {
    Close();
    line_ = port_.Open(device, "9600", notice);
    return line_ != nullptr;
}

void SimClient::Close() {
    line_.reset();
}

void SimClient::Send(const std::vector<std::uint8_t>& frame) {
    if (line_) line_->Write(frame.data(), static_cast<std::uint32_t>(frame.size()));
}

std::vector<std::uint8_t> SimClient::Receive(std::uint32_t count) {
    std::vector<std::uint8_t> bytes(count);
    // The buffer is cut to the number of bytes read, so silence and a closed port both give an
    // empty vector.
    bytes.resize(line_ ? line_->Read(bytes.data(), count) : 0);
    return bytes;
}

// An ASSERT cannot be used in a constructor, so failures are recorded with EXPECT and the tests
// assert started themselves. The client is declared after the simulator and so is destroyed, and
// its port closed, first.
SimSession::SimSession(sim::Options options) : simulator(std::move(options)) {
    std::string error;
    started = simulator.Start(&error);
    EXPECT_TRUE(started) << error;
    if (started) {
        EXPECT_TRUE(client.Open(simulator.DevicePath()));
    }
}

std::vector<std::uint8_t> ArchiveRequest(std::uint16_t record) {
    std::vector<std::uint8_t> frame(14);
    Kro7306 kro;
    frame.resize(kro.RequestArchiveRecords(frame.data(), 0xFFFF, record, 1));
    frame[2] = frame[3] = 1;  // the archive reader's link bytes
    // The header sum covers bytes 0 to 4, so changing the link bytes means stamping it again, low
    // byte first. FF + FF + 01 + 01 + 05 is 0x205, sent as 05 02. The payload sum is not affected.
    frame[5] = static_cast<std::uint8_t>(Kro::FrameChecksum(frame.data(), 5) & 0xFF);
    frame[6] = static_cast<std::uint8_t>(Kro::FrameChecksum(frame.data(), 5) >> 8);
    return frame;
}

std::vector<std::uint8_t> CheckedPayload(const std::vector<std::uint8_t>& reply) {
    Kro7306 kro;
    if (!kro.CheckReply(reply.data(), reply.size())) return {};
    return {kro.Payload(), kro.Payload() + kro.PayloadLength()};
}

char ReplyKind(const std::vector<std::uint8_t>& reply) {
    if (reply.empty()) return '-';
    Kro kro;
    if (kro.CheckReply(reply.data(), reply.size())) return '+';
    const std::size_t size = reply.size();
    // A frame whose header holds and whose size fits, yet which failed the full check above, can
    // only be wrong in its payload or the sum after it.
    if (size >= wire_frame::kOverhead && wire_frame::HeaderHolds(reply.data()) &&
        size == wire_frame::FrameSize(reply.data()))
        return 'b';
    // Tries each later start, because the length of the junk is not known.
    for (std::size_t start = 1; start < size; ++start)
        if (kro.CheckReply(reply.data() + start, size - start)) return 'g';
    return '?';
}

bool WaitUntil(const std::function<bool()>& done, int limit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    // The condition is tested before the clock, so it is evaluated at least once even with a limit
    // of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
