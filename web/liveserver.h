#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "listenaddress.h"
#include "snapshotboard.h"

namespace web {

// The bounds the server keeps, whatever its clients do.
struct ServerLimits {
    // Connections held at once; more wait in the listening queue.
    int maxConnections = 512;
    // Connections from one client address; more are closed at once, so one
    // hostile host cannot take the places of the others.
    int maxPerAddress = 64;
    int maxEventStreams = 128;   // /events clients at once; more are answered 503
    std::size_t maxHead = 8192;  // request line and headers: 414 / 431 beyond
    // A request's line and headers must be in by then (a client that sends a
    // byte a second is answered 408 and dropped) ...
    std::chrono::milliseconds headDeadline{5000};
    // ... and a connection on which nothing moved for this long is closed.
    int ioTimeoutSeconds = 10;
    std::chrono::milliseconds keepOpenComment{15000};  // on a quiet event stream
    // An event stream whose client has not taken what was sent for this
    // long, or leaves more than this many bytes untaken, is dropped.
    std::chrono::milliseconds streamStall{30000};
    std::size_t streamBacklog = 64 * 1024;
};

// The read-only HTTP views of a measuring session, answered from an event
// loop (libmicrohttpd on epoll) from the latest snapshot on the board:
//   /metrics        Prometheus text exposition
//   /api/current    the latest sample as JSON
//   /api/history    ?minutes=N (1..1440, default 60): the store's last N minutes
//   /events         Server-Sent Events, one message per stored sample
//   /               the live page (with /page.js, /page.css, /favicon.ico)
// GET and HEAD only (anything else 405 with Allow), nothing read from files,
// no CORS headers, no ranges, one request per connection, and only for a
// Host this server is reached by.
class LiveServer {
public:
    using Now = std::function<std::int64_t()>;  // Unix seconds

    explicit LiveServer(SnapshotBoard& board, Now now = {}, ServerLimits limits = {});
    ~LiveServer();
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // Binds and starts answering; false with the reason when the address
    // cannot be bound (in use, refused, a name that does not resolve).
    bool Start(const ListenAddress& address, std::string* error);
    // Stops answering; open event streams end.
    void Stop();
    bool Running() const { return loop_ != nullptr; }
    // The port bound (the one chosen by the system when 0 was asked).
    int Port() const { return port_; }

    // What it holds now, for the tests and the benchmark.
    int OpenConnections() const;
    int OpenEventStreams() const;

private:
    class Loop;

    SnapshotBoard& board_;
    Now now_;
    ServerLimits limits_;
    std::unique_ptr<Loop> loop_;
    int port_ = 0;
};

}  // namespace web
