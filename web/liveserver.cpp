#include "liveserver.h"

#include <linux/sockios.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <list>
#include <mutex>
#include <thread>

#include "favicon.h"
#include "livejson.h"
#include "livepage.h"
#include "metricstext.h"
#include "servedhosts.h"

namespace web {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBacklog = 256;
// A connection's own memory in the loop: its request head and the block of
// its answer being sent.
constexpr std::size_t kStreamBlock = 4096;

std::int64_t SystemNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Headers every answer carries: nothing cached, nothing sniffed, the page
// never framed and allowed only its own script, style and requests.
constexpr std::pair<const char*, const char*> kCommonHeaders[] = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
     "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"Referrer-Policy", "no-referrer"},
    {"Connection", "close"},
};

// Where a connection is: its head still coming, being answered, or past its
// deadline (answered 408 by the watcher, which the loop must not answer again).
enum class Phase { Head, Served, Late };

// One TCP connection, from the loop's notice of its start to that of its end.
struct Link {
    int fd = -1;
    Clock::time_point opened = Clock::now();
    std::atomic<Phase> phase{Phase::Head};
    bool shutDown = false;  // the watcher ended it after its deadline
};

}  // namespace

// The libmicrohttpd daemon and what it serves: routes, the connections it
// holds and the suspended event streams, and a watcher thread that resumes
// the streams when a snapshot comes and answers heads past their deadline.
class LiveServer::Loop {
public:
    Loop(SnapshotBoard& board, const Now& now, const ServerLimits& limits, ServedHosts hosts)
        : board_(board), now_(now), limits_(limits), hosts_(std::move(hosts)) {}
    ~Loop() { Stop(); }

    bool Start(int listening, bool ipv6, std::string* error) {
        unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
        if (ipv6) flags |= MHD_USE_IPv6;
        daemon_ = MHD_start_daemon(
            flags, 0, nullptr, nullptr, &Loop::Answer, this, MHD_OPTION_LISTEN_SOCKET, listening,
            MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(limits_.maxConnections),
            MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(limits_.maxPerAddress),
            MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(limits_.ioTimeoutSeconds),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT,
            static_cast<std::size_t>(2 * limits_.maxHead + 2 * kStreamBlock),
            MHD_OPTION_NOTIFY_CONNECTION, &Loop::Notify, this, MHD_OPTION_END);
        if (daemon_ == nullptr) {
            close(listening);
            *error = "the HTTP server could not start";
            return false;
        }
        watcher_ = std::thread([this] { Watch(); });
        return true;
    }

    void Stop() {
        if (daemon_ == nullptr) return;
        std::vector<MHD_Connection*> resumed;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            // A suspended connection must be resumed before the daemon stops;
            // its stream then ends.
            resumed = TakeSuspended([](const Stream&) { return true; });
        }
        Resume(resumed);
        if (watcher_.joinable()) watcher_.join();
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }

    int Connections() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(links_.size());
    }
    int EventStreams() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(streams_.size());
    }

private:
    // One /events client: the bytes of its message being sent, and what
    // tells whether its client takes them.
    struct Stream {
        Loop* loop = nullptr;
        MHD_Connection* connection = nullptr;
        int fd = -1;
        bool suspended = false;
        bool started = false;
        std::uint64_t seen = 0;
        std::string pending;
        std::size_t sent = 0;
        Clock::time_point lastMessage = Clock::now();
        Clock::time_point caughtUp = Clock::now();  // last seen with nothing untaken
    };

    static void Notify(void* self, MHD_Connection* connection, void** context,
                       MHD_ConnectionNotificationCode code) {
        auto* loop = static_cast<Loop*>(self);
        std::lock_guard lock(loop->mutex_);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            loop->links_.emplace_back();
            loop->links_.back().fd = info != nullptr ? info->connect_fd : -1;
            *context = &loop->links_.back();
        } else if (*context != nullptr) {
            // Told before the loop closes the socket: the watcher, which
            // takes the same lock, never touches a descriptor reused since.
            loop->links_.remove_if([&](const Link& link) { return &link == *context; });
            *context = nullptr;
        }
    }

    static MHD_Result Answer(void* self, MHD_Connection* connection, const char* url,
                             const char* method, const char*, const char*, std::size_t* uploadSize,
                             void** request) {
        auto* loop = static_cast<Loop*>(self);
        static int answered = 0;
        if (*request != nullptr) {  // a body after an answer already queued
            *uploadSize = 0;
            return MHD_YES;
        }
        *request = &answered;
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (info != nullptr && info->socket_context != nullptr) {
            Phase head = Phase::Head;
            auto* link = static_cast<Link*>(info->socket_context);
            // Past its deadline the watcher has answered it already.
            if (!link->phase.compare_exchange_strong(head, Phase::Served)) return MHD_NO;
        }
        return loop->Route(connection, url, method);
    }

    MHD_Result Route(MHD_Connection* connection, const std::string& path,
                     const std::string& method) {
        const HeadSize size = SizeOf(connection, path);
        if (size.line > limits_.maxHead)
            return Send(connection, 414, "The request line is too long.\n");
        if (size.line + size.headers > limits_.maxHead)
            return Send(connection, 431, "The request's headers are too long.\n");
        const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Host");
        if (host != nullptr && !hosts_.Allows(host))
            return Send(connection, 421,
                        "This server is not reached by that name: ask for it by its address.\n");
        if (method != "GET" && method != "HEAD")
            return Send(connection, 405, "Only GET and HEAD are answered here.\n",
                        "text/plain; charset=utf-8", {{"Allow", "GET, HEAD"}});

        if (path == "/metrics")
            return Send(connection, 200, MetricsText(*board_.Latest(), now_()),
                        kMetricsContentType);
        if (path == "/api/current")
            return Send(connection, 200, CurrentJson(*board_.Latest(), now_()), "application/json");
        if (path == "/api/history") return History(connection);
        if (path == "/events") return Events(connection);
        if (path == "/") return Send(connection, 200, LivePageHtml(), "text/html; charset=utf-8");
        if (path == "/page.js")
            return Send(connection, 200, LivePageScript(), "text/javascript; charset=utf-8");
        if (path == "/page.css")
            return Send(connection, 200, LivePageStyle(), "text/css; charset=utf-8");
        if (path == "/favicon.ico") return Send(connection, 200, FaviconIco(), "image/x-icon");
        return Send(connection, 404, "Not found.\n");
    }

    struct HeadSize {
        std::size_t line = 0;
        std::size_t headers = 0;
    };
    static HeadSize SizeOf(MHD_Connection* connection, const std::string& path) {
        HeadSize size{path.size(), 0};
        MHD_get_connection_values_n(
            connection, MHD_GET_ARGUMENT_KIND,
            [](void* into, MHD_ValueKind, const char*, std::size_t key, const char*,
               std::size_t value) {
                static_cast<HeadSize*>(into)->line += key + value + 2;
                return MHD_YES;
            },
            &size);
        MHD_get_connection_values_n(
            connection, MHD_HEADER_KIND,
            [](void* into, MHD_ValueKind, const char*, std::size_t key, const char*,
               std::size_t value) {
                static_cast<HeadSize*>(into)->headers += key + value + 4;
                return MHD_YES;
            },
            &size);
        return size;
    }

    MHD_Result History(MHD_Connection* connection) {
        struct Minutes {
            bool given = false;
            std::string text;
        } asked;
        MHD_get_connection_values_n(
            connection, MHD_GET_ARGUMENT_KIND,
            [](void* into, MHD_ValueKind, const char* key, std::size_t, const char* value,
               std::size_t length) {
                auto* minutes = static_cast<Minutes*>(into);
                if (std::strcmp(key, "minutes") == 0) {
                    minutes->given = true;
                    minutes->text = value != nullptr ? std::string(value, length) : "";
                }
                return MHD_YES;
            },
            &asked);
        int minutes = 60;
        if (asked.given) {
            const std::string& text = asked.text;
            const auto [end, fault] =
                std::from_chars(text.data(), text.data() + text.size(), minutes);
            if (text.empty() || fault != std::errc() || end != text.data() + text.size() ||
                minutes < 1 || minutes > kHistoryMaxMinutes)
                return Send(connection, 400, "minutes must be a whole number from 1 to 1440.\n");
        }
        return Send(connection, 200, HistoryJson(*board_.Latest(), minutes, now_()),
                    "application/json");
    }

    MHD_Result Events(MHD_Connection* connection) {
        auto stream = std::make_unique<Stream>();
        {
            std::lock_guard lock(mutex_);
            if (static_cast<int>(streams_.size()) >= limits_.maxEventStreams)
                return Send(connection, 503, "Too many event streams.\n",
                            "text/plain; charset=utf-8", {{"Retry-After", "10"}});
            stream->loop = this;
            stream->connection = connection;
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            stream->fd = info != nullptr ? info->connect_fd : -1;
            streams_.push_back(stream.get());
        }
        MHD_Response* response = MHD_create_response_from_callback(
            MHD_SIZE_UNKNOWN, kStreamBlock, &Loop::Read, stream.release(), &Loop::Forget);
        if (response == nullptr) return MHD_NO;
        AddHeaders(response, "text/event-stream", {{"X-Accel-Buffering", "no"}});
        const MHD_Result queued = MHD_queue_response(connection, 200, response);
        MHD_destroy_response(response);
        return queued;
    }

    // The next bytes of an event stream, on the loop's thread.
    static ssize_t Read(void* context, std::uint64_t, char* buffer, std::size_t max) {
        auto* stream = static_cast<Stream*>(context);
        return stream->loop->Next(*stream, buffer, max);
    }

    ssize_t Next(Stream& stream, char* buffer, std::size_t max) {
        std::lock_guard lock(mutex_);
        if (stopping_ || board_.Closed()) return MHD_CONTENT_READER_END_OF_STREAM;
        if (stream.sent == stream.pending.size()) {
            const auto now = Clock::now();
            if (!stream.started) {
                stream.started = true;
                stream.seen = board_.Count();
                stream.pending =
                    "retry: 3000\n\ndata: " + CurrentJson(*board_.Latest(), now_()) + "\n\n";
            } else {
                if (!ClientKeepsUp(stream, now)) return MHD_CONTENT_READER_END_WITH_ERROR;
                const std::uint64_t count = board_.Count();
                if (count != stream.seen) {
                    stream.seen = count;
                    stream.pending = "data: " + CurrentJson(*board_.Latest(), now_()) + "\n\n";
                } else if (now - stream.lastMessage >= limits_.keepOpenComment) {
                    stream.pending = ": still here\n\n";
                } else {
                    // Nothing to say: out of the loop until the watcher resumes it.
                    stream.suspended = true;
                    MHD_suspend_connection(stream.connection);
                    return 0;
                }
            }
            stream.sent = 0;
            stream.lastMessage = now;
        }
        const std::size_t n = std::min(max, stream.pending.size() - stream.sent);
        std::memcpy(buffer, stream.pending.data() + stream.sent, n);
        stream.sent += n;
        return static_cast<ssize_t>(n);
    }

    // Whether the client still takes what it is sent: the bytes it has not
    // acknowledged stay below the bound and reach nothing at least once
    // within the stall time (a reading client takes each message at once).
    bool ClientKeepsUp(Stream& stream, Clock::time_point now) const {
        int untaken = 0;
        if (stream.fd < 0 || ioctl(stream.fd, SIOCOUTQ, &untaken) != 0) return true;
        if (untaken == 0) {
            stream.caughtUp = now;
            return true;
        }
        return static_cast<std::size_t>(untaken) <= limits_.streamBacklog &&
               now - stream.caughtUp < limits_.streamStall;
    }

    static void Forget(void* context) {
        std::unique_ptr<Stream> stream(static_cast<Stream*>(context));
        Loop* loop = stream->loop;
        std::lock_guard lock(loop->mutex_);
        loop->streams_.erase(
            std::remove(loop->streams_.begin(), loop->streams_.end(), stream.get()),
            loop->streams_.end());
    }

    // Resumes the streams when a snapshot comes or a keep-open comment is
    // due, and answers heads past their deadline.
    void Watch() {
        std::uint64_t seen = board_.Count();
        for (;;) {
            const std::uint64_t count = board_.WaitAfter(seen, std::chrono::milliseconds(100));
            std::vector<MHD_Connection*> resumed;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                const auto now = Clock::now();
                resumed = TakeSuspended([&](const Stream& stream) {
                    return count != stream.seen || board_.Closed() ||
                           now - stream.lastMessage >= limits_.keepOpenComment;
                });
                for (Link& link : links_) EndLateHead(link, now);
            }
            Resume(resumed);
            seen = count;
        }
    }

    // The suspended streams that are due, marked as running again. Their
    // connections are resumed after the lock is let go: the loop takes its
    // own locks in resuming, and calls back into this class holding them.
    template <typename Due>
    std::vector<MHD_Connection*> TakeSuspended(Due due) {
        std::vector<MHD_Connection*> resumed;
        for (Stream* stream : streams_)
            if (stream->suspended && due(*stream)) {
                stream->suspended = false;
                resumed.push_back(stream->connection);
            }
        return resumed;
    }

    // A suspended connection cannot end meanwhile, so each is still there.
    static void Resume(const std::vector<MHD_Connection*>& connections) {
        for (MHD_Connection* connection : connections) MHD_resume_connection(connection);
    }

    // A head not complete by its deadline is answered 408 here (the loop
    // will not answer it: its phase says so), and a client that goes on
    // sending after that is cut off a moment later.
    void EndLateHead(Link& link, Clock::time_point now) const {
        if (link.fd < 0 || link.shutDown || now - link.opened < limits_.headDeadline) return;
        Phase head = Phase::Head;
        if (link.phase.compare_exchange_strong(head, Phase::Late)) {
            const std::string answer =
                "HTTP/1.1 408 Request Timeout\r\nContent-Type: text/plain; charset=utf-8\r\n"
                "Content-Length: 0\r\nConnection: close\r\n\r\n";
            (void)send(link.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            shutdown(link.fd, SHUT_WR);
        } else if (head == Phase::Late && now - link.opened >= 2 * limits_.headDeadline) {
            link.shutDown = true;
            shutdown(link.fd, SHUT_RDWR);
        }
    }

    static void AddHeaders(MHD_Response* response, const char* type,
                           std::initializer_list<std::pair<const char*, const char*>> extra) {
        MHD_add_response_header(response, "Content-Type", type);
        for (const auto& [name, value] : kCommonHeaders)
            MHD_add_response_header(response, name, value);
        for (const auto& [name, value] : extra) MHD_add_response_header(response, name, value);
    }

    static MHD_Result Send(MHD_Connection* connection, unsigned status, const std::string& body,
                           const char* type = "text/plain; charset=utf-8",
                           std::initializer_list<std::pair<const char*, const char*>> extra = {}) {
        MHD_Response* response = MHD_create_response_from_buffer(
            body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
        if (response == nullptr) return MHD_NO;
        AddHeaders(response, type, extra);
        const MHD_Result queued = MHD_queue_response(connection, status, response);
        MHD_destroy_response(response);
        return queued;
    }

    SnapshotBoard& board_;
    const Now& now_;
    const ServerLimits limits_;
    const ServedHosts hosts_;
    MHD_Daemon* daemon_ = nullptr;
    std::thread watcher_;
    mutable std::mutex mutex_;  // the links, the streams and their suspension
    bool stopping_ = false;
    std::list<Link> links_;
    std::vector<Stream*> streams_;
};

LiveServer::LiveServer(SnapshotBoard& board, Now now, ServerLimits limits)
    : board_(board), now_(now ? std::move(now) : Now(SystemNow)), limits_(limits) {}

LiveServer::~LiveServer() {
    Stop();
}

int LiveServer::OpenConnections() const {
    return loop_ ? loop_->Connections() : 0;
}

int LiveServer::OpenEventStreams() const {
    return loop_ ? loop_->EventStreams() : 0;
}

namespace {

// A listening socket on the address; -1 with the reason when none can be had.
int Listen(const ListenAddress& address, int* family, std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    const int lookup = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found);
    if (lookup != 0) {
        *error = "cannot listen on " + address.Authority() + ": " +
                 (lookup == EAI_NONAME || lookup == EAI_NODATA || lookup == EAI_AGAIN
                      ? "the name " + address.host + " does not resolve to an address here"
                      : std::string(gai_strerror(lookup)));
        return -1;
    }
    int cause = 0;
    int listening = -1;
    for (addrinfo* at = found; at != nullptr && listening < 0; at = at->ai_next) {
        const int sock = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (sock < 0) {
            cause = errno;
            continue;
        }
        // SO_REUSEADDR alone: a restart binds at once, but a port another
        // program listens on is refused.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(sock, at->ai_addr, at->ai_addrlen) != 0 || listen(sock, kBacklog) != 0) {
            cause = errno;
            close(sock);
            continue;
        }
        listening = sock;
        *family = at->ai_family;
    }
    freeaddrinfo(found);
    if (listening < 0)
        *error = "cannot listen on " + address.Authority() + ": " +
                 (cause != 0 ? std::strerror(cause) : "the address cannot be bound");
    return listening;
}

int BoundPort(int sock) {
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return 0;
    if (bound.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
}

}  // namespace

bool LiveServer::Start(const ListenAddress& address, std::string* error) {
    Stop();
    int family = AF_INET;
    const int listening = Listen(address, &family, error);
    if (listening < 0) return false;
    port_ = BoundPort(listening);
    ListenAddress bound = address;
    bound.port = port_;
    loop_ = std::make_unique<Loop>(board_, now_, limits_, ServedHosts(bound));
    if (!loop_->Start(listening, family == AF_INET6, error)) {
        loop_.reset();
        port_ = 0;
        return false;
    }
    return true;
}

void LiveServer::Stop() {
    loop_.reset();
}

}  // namespace web
