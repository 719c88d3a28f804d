// The server in-process on a free loopback port, with its bounds made small
// where the test would otherwise wait for them.
#include "liveserver.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "loopbackhttp.h"

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kNow = 1797379200;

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
        s->channels[0].temperature = temperature;
        board.Publish(s);
    }
    // Waits (bounded) until the server holds count connections.
    bool Holding(int count) {
        for (int i = 0; i < 200 && server->OpenConnections() != count; ++i)
            std::this_thread::sleep_for(10ms);
        return server->OpenConnections() == count;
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
    EXPECT_NE(page.body.find("new EventSource(\"events\")"), std::string::npos);
    // Nothing on the page is fetched from elsewhere.
    for (const char* outside : {"http://", "https://", "src=", "@import"})
        EXPECT_EQ(page.body.find(outside), std::string::npos) << outside;

    for (const char* missing : {"/index.html", "/etc/passwd", "/../metrics", "/api"})
        EXPECT_EQ(Http(port, "GET", missing).status, 404) << missing;

    for (const HttpReply& reply : {metrics, current, page})
        for (const auto& [name, value] : reply.headers)
            EXPECT_NE(name.rfind("access-control-", 0), 0u) << name;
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

TEST_F(LiveServerTest, OversizeHeadsAreRefused) {
    const HttpReply longLine =
        HttpRaw(port, "GET /metrics?" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(longLine.status, 414);
    std::string headers;
    for (int i = 0; i < 100; ++i)
        headers += "X-Filler-" + std::to_string(i) + ": " + std::string(90, 'b') + "\r\n";
    const HttpReply manyHeaders =
        HttpRaw(port, "GET /metrics HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
    EXPECT_EQ(manyHeaders.status, 431);
    // A head just within the bound is answered.
    EXPECT_EQ(HttpRaw(port, "GET /metrics HTTP/1.1\r\nHost: x\r\nX-Filler: " +
                                std::string(7000, 'c') + "\r\n\r\n")
                  .status,
              200);
}

// A client that trickles its request is dropped at the head's deadline.
TEST_F(LiveServerTest, ASlowClientIsDropped) {
    web::ServerLimits limits;
    limits.headDeadline = 1s;
    StartWith(limits);
    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    const auto begin = std::chrono::steady_clock::now();
    const std::string request = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";
    bool dropped = false;
    for (char c : request) {
        if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
            dropped = true;
            break;
        }
        if (!ReadUntilClosed(fd, 150).empty()) break;  // answered: the bound failed
        char probe;
        if (recv(fd, &probe, 1, MSG_DONTWAIT) == 0) {
            dropped = true;
            break;
        }
    }
    close(fd);
    EXPECT_TRUE(dropped);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
    EXPECT_EQ(Http(port, "GET", "/metrics").status, 200);
}

TEST_F(LiveServerTest, ConnectionsBeyondTheBoundAreRefusedAtOnce) {
    web::ServerLimits limits;
    limits.maxConnections = 4;
    StartWith(limits);
    std::vector<int> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(ConnectLoopback(port));
    ASSERT_TRUE(Holding(4));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(Http(port, "GET", "/metrics").status, 503);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
    for (int fd : idle) close(fd);
    ASSERT_TRUE(Holding(0));
    EXPECT_EQ(Http(port, "GET", "/metrics").status, 200);
}

TEST_F(LiveServerTest, EventStreamSendsEachSampleAndKeepsItselfOpen) {
    web::ServerLimits limits;
    limits.maxEventStreams = 1;
    limits.keepOpenComment = 300ms;
    StartWith(limits);
    const int fd = ConnectLoopback(port);
    const std::string request = "GET /events HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::string stream = ReadUntilClosed(fd, 500);
    EXPECT_NE(stream.find("Content-Type: text/event-stream"), std::string::npos) << stream;
    EXPECT_NE(stream.find("data: {"), std::string::npos) << stream;
    EXPECT_NE(stream.find("\"temperature\":21.25"), std::string::npos);
    EXPECT_NE(stream.find(": still here"), std::string::npos);

    // A second stream is one too many.
    EXPECT_EQ(Http(port, "GET", "/events").status, 503);

    Publish(-3.5);
    stream = ReadUntilClosed(fd, 500);
    EXPECT_NE(stream.find("\"temperature\":-3.5"), std::string::npos) << stream;
    close(fd);
    // The stream's place is free again once the server notices.
    for (int i = 0; i < 100 && server->OpenEventStreams() != 0; ++i) {
        Publish(1.0);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(server->OpenEventStreams(), 0);
}

TEST_F(LiveServerTest, APortInUseIsRefusedWithTheReason) {
    web::LiveServer second(board);
    std::string error;
    EXPECT_FALSE(second.Start(web::ListenAddress{"127.0.0.1", port, false}, &error));
    EXPECT_NE(error.find("Address already in use"), std::string::npos) << error;
    EXPECT_NE(error.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << error;
}

}  // namespace
