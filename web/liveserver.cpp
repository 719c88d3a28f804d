#include "liveserver.h"

#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

#include "livejson.h"
#include "livepage.h"
#include "metricstext.h"

namespace web {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreads = 48;  // the connections served and a few to refuse more at once
constexpr int kBacklog = 128;

// Sends a fixed answer, ends the sending side and reads what the client
// still sends for a moment, so closing does not reset the connection before
// the client has read the answer.
void AnswerAndClose(int sock, const char* status) {
    const std::string answer = std::string("HTTP/1.1 ") + status +
                               "\r\nContent-Type: text/plain; charset=utf-8\r\n"
                               "Content-Length: 0\r\nConnection: close\r\n\r\n";
    (void)send(sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(sock, SHUT_WR);
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    char sink[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd ready{sock, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) break;
        if (recv(sock, sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
    }
    close(sock);
}

enum class Head { Complete, LineTooLong, HeadTooLong, Gone };

// Looks at the request's head without taking it from the socket (httplib
// reads it then): its line and headers must end within maxHead bytes and
// arrive before the deadline.
Head AwaitHead(int sock, std::size_t maxHead, Clock::time_point deadline,
               const std::atomic<bool>& stopping) {
    std::string seen(maxHead + 1, '\0');
    std::size_t had = 0;
    while (!stopping.load()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Head::Gone;
        pollfd ready{sock, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(std::min<long long>(left, 200))) <= 0) continue;
        const ssize_t n = recv(sock, seen.data(), seen.size(), MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return Head::Gone;
        if (n < 0) continue;
        const std::string_view head(seen.data(), static_cast<std::size_t>(n));
        const auto lineEnd = head.find('\n');
        if (lineEnd == std::string_view::npos) {
            if (head.size() > maxHead) return Head::LineTooLong;
        } else {
            const auto end = std::min(head.find("\n\r\n"), head.find("\n\n"));
            if (end != std::string_view::npos)
                return end < maxHead ? Head::Complete : Head::HeadTooLong;
            if (head.size() > maxHead) return Head::HeadTooLong;
        }
        // The bytes stay in the socket until httplib reads them, so the
        // socket stays readable: wait a little before looking again.
        if (static_cast<std::size_t>(n) == had)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        had = static_cast<std::size_t>(n);
    }
    return Head::Gone;
}

std::int64_t SystemNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

// httplib 0.11 reads a request with a time-out per read only, takes
// headers without a bound on their sum and serves every connection it
// accepts. So the server keeps its own accept loop on the socket httplib
// bound: it counts the open connections, waits for the whole request head
// within the deadline and the size bound (looking, not reading), and only
// then hands the socket to httplib's processing of one connection. That
// function is private in 0.11; an explicit instantiation is the standard's
// one way to name it without changing the library.
using ProcessSocket = bool (httplib::Server::*)(socket_t);
ProcessSocket ProcessSocketMember();
template <ProcessSocket Member>
struct ProcessSocketAccess {
    friend ProcessSocket ProcessSocketMember() { return Member; }
};
template struct ProcessSocketAccess<&httplib::Server::process_and_close_socket>;

class LiveServer::Guarded : public httplib::Server {
public:
    explicit Guarded(const ServerLimits& limits) : limits_(limits) {}

    std::atomic<bool> stopping{false};
    std::atomic<int> open{0};

    // One accepted connection, on a worker of the pool.
    void Serve(int sock) {
        struct Count {
            std::atomic<int>& open;
            ~Count() { --open; }
        } count{open};
        if (++open > limits_.maxConnections) {
            AnswerAndClose(sock, "503 Service Unavailable");
            return;
        }
        switch (AwaitHead(sock, limits_.maxHead, Clock::now() + limits_.headDeadline, stopping)) {
            case Head::Complete:
                (this->*ProcessSocketMember())(sock);  // closes the socket
                return;
            case Head::LineTooLong:
                AnswerAndClose(sock, "414 URI Too Long");
                return;
            case Head::HeadTooLong:
                AnswerAndClose(sock, "431 Request Header Fields Too Large");
                return;
            case Head::Gone:
                break;
        }
        close(sock);
    }

    // Accepts until stopping, handing each connection to the pool.
    void AcceptLoop(int listening) {
        httplib::ThreadPool pool(kThreads);
        while (!stopping.load()) {
            pollfd ready{listening, POLLIN, 0};
            if (poll(&ready, 1, 200) <= 0) continue;
            const int sock = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (sock < 0) {
                // Out of descriptors: let the clients wait in the backlog a moment.
                if (errno == EMFILE || errno == ENFILE)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            pool.enqueue([this, sock] { Serve(sock); });
        }
        pool.shutdown();
    }

private:
    const ServerLimits limits_;
};

LiveServer::LiveServer(SnapshotBoard& board, Now now, ServerLimits limits)
    : board_(board), now_(now ? std::move(now) : Now(SystemNow)), limits_(limits) {}

LiveServer::~LiveServer() {
    Stop();
}

int LiveServer::OpenConnections() const {
    return server_ ? server_->open.load() : 0;
}

int LiveServer::OpenEventStreams() const {
    return eventStreams_.load();
}

void LiveServer::Route() {
    httplib::Server& server = *server_;
    server.set_keep_alive_max_count(1);
    server.set_read_timeout(limits_.ioTimeoutSeconds, 0);
    server.set_write_timeout(limits_.ioTimeoutSeconds, 0);
    server.set_payload_max_length(0);
    server.set_default_headers(
        {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});
    server.set_pre_routing_handler([](const httplib::Request& request,
                                      httplib::Response& response) {
        if (request.method == "GET" || request.method == "HEAD")
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 405;
        response.set_header("Allow", "GET, HEAD");
        response.set_content("Only GET and HEAD are answered here.\n", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty() && response.status == 404)
            response.set_content("Not found.\n", "text/plain; charset=utf-8");
    });

    server.Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(MetricsText(*board_.Latest(), now_()), kMetricsContentType);
    });
    server.Get("/api/current", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(CurrentJson(*board_.Latest(), now_()), "application/json");
    });
    server.Get("/api/history", [this](const httplib::Request& request,
                                      httplib::Response& response) {
        int minutes = 60;
        if (request.has_param("minutes")) {
            const std::string text = request.get_param_value("minutes");
            const auto [end, fault] =
                std::from_chars(text.data(), text.data() + text.size(), minutes);
            if (text.empty() || fault != std::errc() || end != text.data() + text.size() ||
                minutes < 1 || minutes > kHistoryMaxMinutes) {
                response.status = 400;
                response.set_content("minutes must be a whole number from 1 to 1440.\n",
                                     "text/plain; charset=utf-8");
                return;
            }
        }
        response.set_content(HistoryJson(*board_.Latest(), minutes, now_()), "application/json");
    });
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(LivePageHtml(), "text/html; charset=utf-8");
    });
    server.Get("/events", [this](const httplib::Request&, httplib::Response& response) {
        if (++eventStreams_ > limits_.maxEventStreams) {
            --eventStreams_;
            response.status = 503;
            response.set_content("Too many event streams.\n", "text/plain; charset=utf-8");
            return;
        }
        struct Stream {
            std::uint64_t seen = 0;
            bool started = false;
            Clock::time_point lastWrite = Clock::now();
        };
        auto stream = std::make_shared<Stream>();
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, stream](std::size_t, httplib::DataSink& sink) {
                const auto send = [&](const std::string& text) {
                    stream->lastWrite = Clock::now();
                    return sink.write(text.data(), text.size());
                };
                if (!stream->started) {
                    stream->started = true;
                    stream->seen = board_.Count();
                    return send("retry: 3000\n\ndata: " + CurrentJson(*board_.Latest(), now_()) +
                                "\n\n");
                }
                const auto quietFor = Clock::now() - stream->lastWrite;
                const auto wait =
                    std::max(std::chrono::milliseconds(0),
                             std::min<std::chrono::milliseconds>(
                                 std::chrono::milliseconds(250),
                                 std::chrono::duration_cast<std::chrono::milliseconds>(
                                     limits_.keepOpenComment - quietFor)));
                const std::uint64_t count = board_.WaitAfter(stream->seen, wait);
                if (board_.Closed() || server_->stopping.load()) {
                    sink.done();
                    return true;
                }
                if (count != stream->seen) {
                    stream->seen = count;
                    return send("data: " + CurrentJson(*board_.Latest(), now_()) + "\n\n");
                }
                if (Clock::now() - stream->lastWrite >= limits_.keepOpenComment)
                    return send(": still here\n\n");
                return sink.is_writable();
            },
            [this](bool) { --eventStreams_; });
        response.set_header("X-Accel-Buffering", "no");
    });
}

bool LiveServer::Start(const ListenAddress& address, std::string* error) {
    Stop();
    server_ = std::make_unique<Guarded>(limits_);
    Route();
    int listening = -1;
    // SO_REUSEADDR alone: a restart binds at once, but a port another
    // program listens on is refused (httplib's default, SO_REUSEPORT, would
    // let two servers share it silently).
    server_->set_socket_options([&listening](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    errno = 0;
    bool bound = false;
    if (address.port == 0) {
        port_ = server_->bind_to_any_port(address.host);
        bound = port_ > 0;
    } else {
        bound = server_->bind_to_port(address.host, address.port);
        port_ = address.port;
    }
    if (!bound) {
        const int cause = errno;
        *error = "cannot listen on " + address.Authority() + ": " +
                 (cause != 0 ? std::strerror(cause) : "the address cannot be bound");
        server_.reset();
        port_ = 0;
        return false;
    }
    listening_ = listening;
    // httplib listens with a backlog of 5; a burst of clients should wait
    // in the queue, not for the system's retry of a dropped connect.
    listen(listening_, kBacklog);
    thread_ = std::thread([this] { server_->AcceptLoop(listening_); });
    return true;
}

void LiveServer::Stop() {
    if (!server_) return;
    server_->stopping.store(true);
    if (thread_.joinable()) thread_.join();
    if (listening_ >= 0) close(listening_);
    listening_ = -1;
    server_.reset();
}

}  // namespace web
