#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "channels.h"

// A stand-in for the KLV 7306 on a pseudo-terminal. It answers current-values
// and archive read requests the way the instrument does, and can misbehave on
// request. Runs on a thread of its own, so tests use it in-process.
namespace sim {

enum class DeviceType { Klv7306, Klv7306_8 };

// One line of readings: a value per channel, nullopt for an absent channel.
using Readings = std::array<std::optional<float>, kChannelCount>;

struct ArchiveRecord {
    std::array<std::int8_t, 6> time{};  // t0..t5 as the instrument sends them
    std::int8_t channel = 1;            // ten-channel model: channel number
    std::array<float, 8> values{};      // ten-channel model uses values[0] only
};

struct Options {
    DeviceType device = DeviceType::Klv7306;
    std::uint16_t channels = kAllChannelsMask;  // present channels when no readings are given
    std::vector<Readings> readings;             // one per reply, cycled; empty: smooth defaults
    std::vector<ArchiveRecord> archive;         // empty: a generated archive
    std::string link;                           // symlink to the device, if not empty
    bool silent = false;
    int badChecksumEvery = 0;  // every k-th reply has a wrong payload sum
    int splitGapMs = 0;        // a reply goes out in two parts with this gap
    int delayMs = 0;           // wait before answering
    int garbageEvery = 0;      // every k-th reply is preceded by junk bytes
    int hangupAfter = 0;       // drop the line after this many replies
    // Pace the line like a real one: each reply is held back by the wire
    // time of the request and the reply at the rate the port is set to
    // (10 bits a byte); a pseudo-terminal alone carries bytes at no speed.
    bool paceLine = false;
    // (at the next request or 0.5 s later, so the last reply can be read)
    // Told one short line per request and reply, on the serving thread.
    std::function<void(const std::string&)> log;
};

// Parsers for the text files of the command line; false with a reason.
bool LoadReadings(const std::string& path, std::vector<Readings>* out, std::string* error);
bool LoadArchive(const std::string& path, DeviceType device, std::vector<ArchiveRecord>* out,
                 std::string* error);

class FrameScanner;
class Instrument;
struct Frame;

class Simulator {
public:
    explicit Simulator(Options options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool Start(std::string* error);  // opens the pty and starts serving
    void Stop();
    const std::string& DevicePath() const { return devicePath_; }

    // Frames with both sums right, whatever they ask; replies written whole.
    int RequestsSeen() const { return requestsSeen_; }
    int RepliesSent() const { return repliesSent_; }
    // True once the hang-up fault has closed the line.
    bool LineDropped() const { return lineDropped_; }

private:
    void Serve();
    bool TakeFrames(FrameScanner& scanner);  // false when serving must end
    bool Answer(const Frame& request);       // false when serving must end
    void HangUp();
    bool WriteAll(const std::vector<std::uint8_t>& bytes);
    bool Wait(int ms);  // false when Stop came meanwhile
    bool WaitFor(std::chrono::microseconds time);
    // The time the given number of bytes take on the line at the port's rate.
    std::chrono::microseconds WireTime(std::size_t bytes) const;
    bool MakeLink(std::string* error);
    void Log(const std::string& line) const;

    Options options_;
    std::string devicePath_;
    std::atomic<int> requestsSeen_{0};
    std::atomic<int> repliesSent_{0};
    std::atomic<bool> lineDropped_{false};
    std::atomic<bool> stopping_{false};
    std::unique_ptr<Instrument> instrument_;
    int master_ = -1;
    int wakeRead_ = -1;  // a byte here ends every wait of the serving thread
    int wakeWrite_ = -1;
    bool linkMade_ = false;
    bool serving_ = false;
    std::optional<std::chrono::steady_clock::time_point> hangupDue_;
    std::thread thread_;
};

}  // namespace sim
