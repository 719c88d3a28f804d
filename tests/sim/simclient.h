#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "byteorder.h"
#include "comport.h"
#include "simulator.h"
#include "testsupport.h"

// The instrument's client side for the simulator tests: the real serial
// port class on the simulator's pseudo-terminal.
class SimClient {
public:
    SimClient() = default;
    ~SimClient() { Close(); }
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    bool Open(const std::string& device);
    void Close();

    void Send(const std::vector<std::uint8_t>& frame);
    // One read of up to `count` bytes (the programs read 60).
    std::vector<std::uint8_t> Receive(std::uint32_t count = 60);
    std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& frame) {
        Send(frame);
        return Receive();
    }

    RecordingNotice notice;

private:
    CComPort port_;
    std::unique_ptr<OpenedLine> line_;
};

// A started simulator with a client attached to its device.
struct SimSession {
    explicit SimSession(sim::Options options);
    sim::Simulator simulator;
    SimClient client;
    bool started = false;
};

// The worked requests: current values (link bytes 0 and 0) and the archive
// read of record 0x0102 (link bytes 1 and 1).
extern const std::vector<std::uint8_t> kCurrentValuesRequest;
extern const std::vector<std::uint8_t> kArchiveRequest0102;

// An archive read request for any record, link bytes 1 and 1.
std::vector<std::uint8_t> ArchiveRequest(std::uint16_t record);

// The payload of a reply that passes the frame check, or empty.
std::vector<std::uint8_t> CheckedPayload(const std::vector<std::uint8_t>& reply);

// How a reply looks to the client: '+' a whole valid frame, '-' nothing,
// 'b' the header right but the payload sum wrong, 'g' junk followed by a
// valid frame, '?' anything else.
char ReplyKind(const std::vector<std::uint8_t>& reply);

inline float BigEndianFloat(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return BigEndianFloat(bytes.data() + at);
}

// Waits, at most `limit` ms, for something the simulator's thread does.
bool WaitUntil(const std::function<bool()>& done, int limit = 2000);
