#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "notice.h"
#include "serialline.h"

// A serial line the test scripts: what each read call returns, silences, a
// reply split across calls, failing opens and a line that fails mid-run. It
// records what was opened and written. No time passes: a run over it is
// driven by its tick calls alone. The lines it opens must go before it.
class FakeSerialLine : public SerialLine {
public:
    using Bytes = std::vector<std::uint8_t>;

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
    // Port names whose open fails as a port without its device does (a link
    // to nothing).
    std::set<std::string> missingPorts;

    // OpenByNumber(i, s) records the name "COM<i+1>" and SpeedText(s).
    std::string openedName;
    std::string openedSpeed;
    int opens = 0;
    int closes = 0;
    int readCalls = 0;
    int discards = 0;
    std::vector<Bytes> writes;
    bool IsOpen() const { return open_; }

    // A failing open (failOpen, a missing port, or the port already open: no
    // sharing) tells
    // notice what the real port tells ("Ошибка при обращении к COM1").
    std::unique_ptr<OpenedLine> Open(const std::string& portName, const std::string& speedText,
                                     Notice& notice) override;

private:
    class Opened;

    std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count);
    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count);
    // Drops the bytes of a read that did not take them all, and the reads
    // queued with QueueStale; counted in discards.
    void DiscardInput();
    void Close();
    bool Usable() const { return open_ && !lineFailed_; }

    std::deque<Bytes> reads_;
    Bytes waiting_;     // arrived and not read: left by a short read, or stale
    Bytes unanswered_;  // written since the last read
    bool open_ = false;
    bool lineFailed_ = false;
};
