#include "snapshotboard.h"

namespace web {

SnapshotBoard::SnapshotBoard() : latest_(std::make_shared<const LiveSnapshot>()) {}

void SnapshotBoard::Publish(SnapshotPtr snapshot) {
    latest_.store(std::move(snapshot));
    count_.fetch_add(1);
    // Taking the lock once orders the count before a waiter's check, so no
    // wake-up is lost; no reader ever holds it for longer than that check.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

std::uint64_t SnapshotBoard::WaitAfter(std::uint64_t seen,
                                       std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return count_.load() != seen || closed_.load(); });
    return count_.load();
}

void SnapshotBoard::Close() {
    closed_.store(true);
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

}  // namespace web
