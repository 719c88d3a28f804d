#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "livesnapshot.h"

namespace web {

// Where the measuring session puts its latest snapshot and the server's
// threads take it. Publishing swaps one pointer and wakes the waiting event
// streams; it never waits for a reader (the lock below is held only for the
// moment a waiter checks the count, never while a client is served).
class SnapshotBoard {
public:
    SnapshotBoard();

    void Publish(SnapshotPtr snapshot);
    SnapshotPtr Latest() const { return latest_.load(); }
    // How many snapshots were published.
    std::uint64_t Count() const { return count_.load(); }

    // Waits until a snapshot after count `seen` is published, Close() is
    // called or the time is up; the count then.
    std::uint64_t WaitAfter(std::uint64_t seen, std::chrono::milliseconds timeout) const;
    // Wakes every waiter for good (the server is stopping).
    void Close();
    bool Closed() const { return closed_.load(); }

private:
    std::atomic<SnapshotPtr> latest_;
    std::atomic<std::uint64_t> count_{0};
    std::atomic<bool> closed_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
};

}  // namespace web
