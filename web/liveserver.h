#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "listenaddress.h"
#include "snapshotboard.h"

namespace web {

// The bounds the server keeps, whatever its clients do.
struct ServerLimits {
    int maxConnections = 32;     // more are answered 503 at once and closed
    int maxEventStreams = 16;    // /events clients at once
    std::size_t maxHead = 8192;  // request line and headers: 414 / 431 beyond
    // A request's line and headers must be in by then (a client that sends a
    // byte a second is dropped), and no read or write may stall longer.
    std::chrono::milliseconds headDeadline{5000};
    int ioTimeoutSeconds = 5;
    std::chrono::milliseconds keepOpenComment{15000};  // on a quiet event stream
};

// The read-only HTTP views of a measuring session, answered on threads of
// their own from the latest snapshot on the board:
//   /metrics        Prometheus text exposition
//   /api/current    the latest sample as JSON
//   /api/history    ?minutes=N (1..1440, default 60): the store's last N minutes
//   /events         Server-Sent Events, one message per stored sample
//   /               the live page
// GET and HEAD only (anything else 405 with Allow), nothing read from files,
// no CORS headers, one request per connection.
class LiveServer {
public:
    using Now = std::function<std::int64_t()>;  // Unix seconds

    explicit LiveServer(SnapshotBoard& board, Now now = {}, ServerLimits limits = {});
    ~LiveServer();
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // Binds and starts answering; false with the reason when the address
    // cannot be bound (in use, refused, unknown).
    bool Start(const ListenAddress& address, std::string* error);
    // Stops answering; open event streams end.
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // The port bound (the one chosen by the system when 0 was asked).
    int Port() const { return port_; }

    // What it holds now, for the tests and the benchmark.
    int OpenConnections() const;
    int OpenEventStreams() const;

private:
    class Guarded;
    void Route();

    SnapshotBoard& board_;
    Now now_;
    ServerLimits limits_;
    std::unique_ptr<Guarded> server_;
    std::thread thread_;
    int port_ = 0;
    int listening_ = -1;
    std::atomic<int> eventStreams_{0};
};

}  // namespace web
