// The server in-process on a free loopback port, with its bounds made small
// where the test would otherwise wait for them. Hostile clients are bounded
// in number; what is checked is the outcome, never how long it took.
#include "liveserver.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "loopbackhttp.h"
#include "servedhosts.h"

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kNow = 1797379200;

// Sends all of text; false when the server is gone.
bool SendAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// A connection that asked for /events and reads nothing more (its receive
// buffer made small, so the server's bounds are reached soon).
int NeverReadingStream(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 2048;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        !SendAll(fd, "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) {
        close(fd);
        return -1;
    }
    return fd;
}

class LiveServerTest : public ::testing::Test {
protected:
    void StartWith(web::ServerLimits limits) {
        server = std::make_unique<web::LiveServer>(
            board, [] { return kNow; }, limits);
        std::string error;
        ASSERT_TRUE(server->Start(web::ListenAddress{"127.0.0.1", 0, false}, &error)) << error;
        port = server->Port();
    }
    void SetUp() override {
        Publish(21.25);
        StartWith({});
    }
    void Publish(double temperature) {
        auto s = std::make_shared<web::LiveSnapshot>();
        s->device = "COM1";
        s->up = true;
        s->samples = ++samples;
        s->lastSampleTime = kNow;
        for (auto& channel : s->channels) channel.temperature = temperature;
        board.Publish(s);
    }
    // Waits (bounded) until the server holds count connections.
    bool Holding(int count) {
        for (int i = 0; i < 500 && server->OpenConnections() != count; ++i)
            std::this_thread::sleep_for(10ms);
        return server->OpenConnections() == count;
    }
    // Publishes (bounded) until the server holds count event streams.
    bool Streaming(int count) {
        for (int i = 0; i < 1000 && server->OpenEventStreams() != count; ++i) {
            Publish(20.0 + i % 7);
            std::this_thread::sleep_for(10ms);
        }
        return server->OpenEventStreams() == count;
    }

    web::SnapshotBoard board;
    std::unique_ptr<web::LiveServer> server;
    int port = 0;
    std::uint64_t samples = 0;
};

TEST_F(LiveServerTest, ReadOnlyEndpoints) {
    const HttpReply metrics = Http(port, "GET", "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_EQ(metrics.headers.at("content-type"), "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_NE(
        metrics.body.find("klv7306_temperature_celsius{device=\"COM1\",channel=\"1\"} 21.25\n"),
        std::string::npos)
        << metrics.body;

    const HttpReply head = Http(port, "HEAD", "/metrics");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());

    const HttpReply current = Http(port, "GET", "/api/current");
    EXPECT_EQ(current.status, 200);
    EXPECT_EQ(current.headers.at("content-type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(current.body)["channels"][0]["temperature"], 21.25);

    EXPECT_EQ(Http(port, "GET", "/api/history?minutes=1440").status, 200);
    EXPECT_EQ(Http(port, "GET", "/api/history").status, 200);
    for (const char* wrong : {"0", "1441", "6O", "", "-5"})
        EXPECT_EQ(Http(port, "GET", std::string("/api/history?minutes=") + wrong).status, 400)
            << wrong;

    const HttpReply page = Http(port, "GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.headers.at("content-type"), "text/html; charset=utf-8");
    // Everything the page loads comes from this server, and is there.
    const std::regex reference(R"re((?:src|href)="([^"]*)")re");
    int references = 0;
    for (auto at = std::sregex_iterator(page.body.begin(), page.body.end(), reference);
         at != std::sregex_iterator(); ++at, ++references) {
        const std::string target = (*at)[1];
        EXPECT_EQ(target.find_first_of(":/"), std::string::npos) << target;
        EXPECT_EQ(Http(port, "GET", "/" + target).status, 200) << target;
    }
    EXPECT_EQ(references, 3);
    const HttpReply script = Http(port, "GET", "/page.js");
    EXPECT_EQ(script.headers.at("content-type"), "text/javascript; charset=utf-8");
    EXPECT_NE(script.body.find("new EventSource(\"events\")"), std::string::npos);
    for (const char* outside : {"http://", "https://", "@import"})
        EXPECT_EQ(page.body.find(outside) + script.body.find(outside), 2 * std::string::npos)
            << outside;
    const HttpReply icon = Http(port, "GET", "/favicon.ico");
    EXPECT_EQ(icon.headers.at("content-type"), "image/x-icon");
    EXPECT_EQ(icon.body.substr(0, 4), std::string("\0\0\1\0", 4));

    for (const char* missing : {"/index.html", "/etc/passwd", "/../metrics", "/api"})
        EXPECT_EQ(Http(port, "GET", missing).status, 404) << missing;
}

// Every answer, refusals included, is kept from other sites' pages: not
// sniffed, not framed, no CORS, and the page may run its own script alone.
TEST_F(LiveServerTest, EveryAnswerCarriesTheProtectiveHeaders) {
    for (const HttpReply& reply : {Http(port, "GET", "/"), Http(port, "GET", "/metrics"),
                                   Http(port, "GET", "/nowhere"), Http(port, "POST", "/")}) {
        EXPECT_EQ(reply.headers.at("x-content-type-options"), "nosniff");
        EXPECT_EQ(reply.headers.at("x-frame-options"), "DENY");
        EXPECT_NE(reply.headers.at("content-security-policy").find("default-src 'none'"),
                  std::string::npos);
        EXPECT_EQ(reply.headers.at("cache-control"), "no-store");
        for (const auto& [name, value] : reply.headers)
            EXPECT_NE(name.rfind("access-control-", 0), 0u) << name;
    }
}

// A page on another site that made its own name point here (DNS
// rebinding) sends that name as Host: refused. Addresses and localhost are
// taken.
TEST_F(LiveServerTest, TheHostMustNameThisServer) {
    const std::string p = ":" + std::to_string(port);
    const struct {
        std::string host;
        int status;
    } cases[] = {
        {"127.0.0.1" + p, 200},
        {"localhost" + p, 200},
        {"LocalHost.", 200},
        {"[::1]" + p, 200},
        {"evil.example" + p, 421},
        {"localhost.evil.example", 421},
        {"127.0.0.1.nip.io" + p, 421},
        {"[evil.example]" + p, 421},
        {"a:b:c", 421},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpRaw(port, "GET /api/current HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n").status,
                  c.status)
            << c.host;
}

TEST_F(LiveServerTest, OtherMethodsAreRefusedWithAllow) {
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        for (const char* target : {"/metrics", "/nowhere"}) {
            HttpReply reply = Http(port, method, target, "x=1");
            EXPECT_EQ(reply.status, 405) << method << ' ' << target;
            EXPECT_EQ(reply.headers["allow"], "GET, HEAD") << method;
        }
    }
}

// Ranges would let a 4 KB request ask for the same answer a thousand times
// over: the header is not heeded.
TEST_F(LiveServerTest, RangesAreIgnored) {
    std::string ranges = "bytes=0-";
    for (int i = 0; i < 700; ++i) ranges += ",0-";
    for (const char* target : {"/", "/api/history?minutes=1440", "/metrics"}) {
        const HttpReply whole = Http(port, "GET", target);
        const HttpReply asked = Http(port, "GET", target, {}, "Range: " + ranges + "\r\n");
        EXPECT_EQ(asked.status, 200) << target;
        EXPECT_EQ(asked.body.size(), whole.body.size()) << target;
        EXPECT_EQ(asked.headers.count("content-range"), 0u) << target;
    }
}

TEST_F(LiveServerTest, OversizeHeadsAreRefused) {
    const HttpReply longLine = HttpRaw(
        port, "GET /metrics?" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(longLine.status, 414);
    std::string headers;
    for (int i = 0; i < 100; ++i)
        headers += "X-Filler-" + std::to_string(i) + ": " + std::string(90, 'b') + "\r\n";
    const HttpReply manyHeaders =
        HttpRaw(port, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    EXPECT_EQ(manyHeaders.status, 431);
    // A head just within the bound is answered.
    EXPECT_EQ(HttpRaw(port, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " +
                                std::string(7000, 'c') + "\r\n\r\n")
                  .status,
              200);
}

// A client that trickles its request is answered 408 at the head's deadline
// and dropped; the others are served meanwhile.
TEST_F(LiveServerTest, ASlowClientIsAnswered408) {
    web::ServerLimits limits;
    limits.headDeadline = 1s;
    StartWith(limits);
    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    const std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::string answer;
    for (char c : request) {
        if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
        answer = ReadUntilClosed(fd, 200);
        if (!answer.empty()) break;
        EXPECT_EQ(Http(port, "GET", "/metrics").status, 200);
    }
    answer += ReadUntilClosed(fd, 5000);
    close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u) << answer;
    EXPECT_TRUE(Holding(0));
}

// Beyond the bound, connections wait in the queue until a place is free;
// beyond the bound for one address, they are closed at once, and other
// addresses are served.
TEST_F(LiveServerTest, ConnectionBounds) {
    web::ServerLimits limits;
    limits.maxConnections = 4;
    limits.maxPerAddress = 3;
    limits.headDeadline = 1h;  // the held connections stay until closed here
    StartWith(limits);
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) held.push_back(ConnectLoopback(port));
    ASSERT_TRUE(Holding(3));
    EXPECT_EQ(Http(port, "GET", "/metrics").status, 0);  // a fourth from 127.0.0.1

    held.push_back(ConnectLoopback(port, "127.0.0.2"));
    ASSERT_TRUE(Holding(4));
    const int waiting = ConnectLoopback(port, "127.0.0.3");
    ASSERT_GE(waiting, 0);
    ASSERT_TRUE(SendAll(waiting, "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(ReadUntilClosed(waiting, 300), "");
    for (int fd : held) close(fd);
    EXPECT_EQ(ParseReply(ReadUntilClosed(waiting, 10000)).status, 200);
    close(waiting);
}

// Half-requests held open and event streams that never read take their
// places, but /metrics is answered all along.
TEST_F(LiveServerTest, HostileClientsDoNotStopTheService) {
    std::vector<int> hostile;
    for (int i = 0; i < 60; ++i) {
        const int fd = ConnectLoopback(port, "127.0.0.2");
        ASSERT_GE(fd, 0);
        SendAll(fd, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Half: ");
        hostile.push_back(fd);
    }
    for (int i = 0; i < 30; ++i) hostile.push_back(NeverReadingStream(port));
    for (int i = 0; i < 20; ++i) {
        Publish(20.0 + i);
        EXPECT_EQ(Http(port, "GET", "/metrics").status, 200) << i;
    }
    EXPECT_EQ(server->OpenEventStreams(), 30);
    for (int fd : hostile) close(fd);
    EXPECT_TRUE(Streaming(0));
    EXPECT_TRUE(Holding(0));
}

TEST_F(LiveServerTest, EventStreamSendsEachSampleAndKeepsItselfOpen) {
    web::ServerLimits limits;
    limits.maxEventStreams = 1;
    limits.keepOpenComment = 300ms;
    StartWith(limits);
    const int fd = ConnectLoopback(port);
    ASSERT_TRUE(SendAll(fd, "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::string stream = ReadUntilClosed(fd, 800);
    EXPECT_NE(stream.find("Content-Type: text/event-stream"), std::string::npos) << stream;
    EXPECT_NE(stream.find("data: {"), std::string::npos) << stream;
    EXPECT_NE(stream.find("\"temperature\":21.25"), std::string::npos);
    EXPECT_NE(stream.find(": still here"), std::string::npos);

    // A second stream is one too many, and is told when to come back.
    const HttpReply second = Http(port, "GET", "/events");
    EXPECT_EQ(second.status, 503);
    EXPECT_EQ(second.headers.at("retry-after"), "10");

    Publish(-3.5);
    stream = ReadUntilClosed(fd, 500);
    EXPECT_NE(stream.find("\"temperature\":-3.5"), std::string::npos) << stream;
    close(fd);
    // The stream's place is free again once the server notices.
    EXPECT_TRUE(Streaming(0));
}

// A stream whose client takes nothing is dropped once it leaves too many
// bytes untaken or has left any untaken too long; a reading client beside
// it keeps its stream.
TEST_F(LiveServerTest, AStreamWhoseClientDoesNotReadIsDropped) {
    const struct {
        const char* bound;
        std::size_t backlog;
        std::chrono::milliseconds stall;
    } cases[] = {{"bytes", 8 * 1024, 1h}, {"time", 64 * 1024 * 1024, 500ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        web::ServerLimits limits;
        limits.streamBacklog = c.backlog;
        limits.streamStall = c.stall;
        StartWith(limits);
        const int reading = ConnectLoopback(port);
        ASSERT_TRUE(SendAll(reading, "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        const int deaf = NeverReadingStream(port);
        ASSERT_GE(deaf, 0);
        for (int i = 0; i < 500 && server->OpenEventStreams() != 2; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(server->OpenEventStreams(), 2);
        std::string taken;
        for (int i = 0; i < 3000 && server->OpenEventStreams() != 1; ++i) {
            Publish(20.0 + i % 7);
            taken = ReadUntilClosed(reading, 5);
        }
        EXPECT_EQ(server->OpenEventStreams(), 1);
        Publish(-1.5);
        taken = ReadUntilClosed(reading, 1000);
        EXPECT_NE(taken.find("\"temperature\":-1.5"), std::string::npos);
        // The dropped client finds its connection ended once it reads.
        ReadUntilClosed(deaf, 10000);
        char probe;
        errno = 0;
        EXPECT_LE(recv(deaf, &probe, 1, MSG_DONTWAIT), 0);
        EXPECT_NE(errno, EAGAIN);
        close(deaf);
        close(reading);
    }
}

TEST_F(LiveServerTest, StartIsRefusedWithTheReason) {
    web::LiveServer second(board);
    std::string error;
    EXPECT_FALSE(second.Start(web::ListenAddress{"127.0.0.1", port, false}, &error));
    EXPECT_NE(error.find("Address already in use"), std::string::npos) << error;
    EXPECT_NE(error.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << error;
    EXPECT_FALSE(second.Start(web::ListenAddress{"no-such-host.invalid", 0, true}, &error));
    EXPECT_NE(error.find("the name no-such-host.invalid does not resolve"), std::string::npos)
        << error;
}

TEST(BrowserAuthorities, AWildcardShowsTheMachinesAddresses) {
    const auto all = web::BrowserAuthorities(web::ListenAddress{"0.0.0.0", 9730, true});
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "127.0.0.1:9730");  // loopback last
    for (const std::string& authority : all) EXPECT_NE(authority.find(":9730"), std::string::npos);
    EXPECT_EQ(std::count(all.begin(), all.end(), "0.0.0.0:9730"), 0);
    EXPECT_EQ(web::BrowserAuthorities(web::ListenAddress{"127.0.0.1", 80, false}),
              std::vector<std::string>{"127.0.0.1:80"});
}

}  // namespace
