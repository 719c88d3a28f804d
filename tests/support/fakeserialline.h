#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "notice.h"
#include "serialline.h"

// A serial line the test scripts: what each read call returns, silences, a
// reply split across calls, failing opens and a line that fails mid-run. It
// records what was opened and written. No time passes: a run over it is
// driven by its tick calls alone.
class FakeSerialLine : public SerialLine {
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr PortHandle kHandle = 7;

    // notice, if given, is told of a failing open the way the real port
    // tells it ("Ошибка при обращении к COM1").
    FakeSerialLine() = default;
    explicit FakeSerialLine(Notice& notice) : notice_(&notice) {}

    // The next read call returns these bytes (more than it asks for stay
    // waiting for the call after).
    void QueueRead(Bytes bytes) { reads_.push_back(std::move(bytes)); }
    // Bytes already waiting on the line, read by the next read unless the
    // input is discarded first.
    void QueueStale(Bytes bytes) { waiting_.insert(waiting_.end(), bytes.begin(), bytes.end()); }
    // The next `count` read calls return nothing.
    void QueueSilence(int count = 1);
    // One reply arriving over two read calls: the first `at` bytes, then the rest.
    void QueueSplit(const Bytes& reply, std::size_t at);
    // From the next call on, reads and writes move nothing until the port is
    // opened again (a line error, or the line closing).
    void FailLine() { lineFailed_ = true; }

    // Asked for a read's bytes when no read is scripted: gets the request
    // written since the last read (empty when there was none).
    std::function<Bytes(const Bytes& request)> responder;
    bool failOpen = false;

    // OpenPortByNumber(i, s) records the name "COM<i+1>" and SpeedText(s).
    std::string openedName;
    std::string openedSpeed;
    int opens = 0;
    int closes = 0;
    int readCalls = 0;
    int discards = 0;
    std::vector<Bytes> writes;
    bool Open() const { return open_; }

    PortHandle OpenPortByNumber(int portIndex, int speedIndex) override;
    PortHandle OpenPort(const std::string& portName, const std::string& speedText) override;
    std::uint32_t WriteBytes(PortHandle handle, const std::uint8_t* buffer,
                             std::uint32_t count) override;
    std::uint32_t ReadBlock(PortHandle handle, std::uint8_t* buffer, std::uint32_t count) override;
    // Drops the bytes of a read that did not take them all, and the reads
    // queued with QueueStale; counted in discards.
    void DiscardInput(PortHandle handle) override;
    void ClosePort(PortHandle handle) override;

private:
    bool Usable(PortHandle handle) const { return open_ && handle == kHandle && !lineFailed_; }

    Notice* notice_ = nullptr;
    std::deque<Bytes> reads_;
    Bytes waiting_;     // arrived and not read: left by a short read, or stale
    Bytes unanswered_;  // written since the last read
    bool open_ = false;
    bool lineFailed_ = false;
};
