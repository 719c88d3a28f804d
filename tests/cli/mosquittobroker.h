#pragma once

// A real MQTT broker for the tests: Debian's mosquitto on a free loopback
// port with a small config of the test's own, and a subscriber of the
// test's own (libmosquitto) that sees what arrives.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopbackhttp.h"  // FreePort

namespace mqtt_test {

namespace fs = std::filesystem;

inline bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Polls the condition every 20 ms until it holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// mosquitto on 127.0.0.1 with its own config; the password file, when
// given, as "user:password" lines for mosquitto_passwd.
class Broker {
public:
    explicit Broker(fs::path folder, std::string userAndPassword = {})
        : folder_(std::move(folder)), port_(FreePort()) {
        std::ofstream config(folder_ / "mosquitto.conf");
        config << "listener " << port_ << " 127.0.0.1\n"
               << "persistence false\n"
               << "log_dest file " << (folder_ / "mosquitto.log").string() << "\n"
               << "user root\n";
        if (userAndPassword.empty()) {
            config << "allow_anonymous true\n";
        } else {
            const auto colon = userAndPassword.find(':');
            const std::string passwords = (folder_ / "passwords").string();
            const std::string command = "mosquitto_passwd -b -c '" + passwords + "' '" +
                                        userAndPassword.substr(0, colon) + "' '" +
                                        userAndPassword.substr(colon + 1) + "'";
            EXPECT_EQ(std::system(command.c_str()), 0);
            config << "allow_anonymous false\npassword_file " << passwords << "\n";
        }
    }
    ~Broker() { Stop(); }

    bool Start(std::string* why) {
        const char* program = "/usr/sbin/mosquitto";
        if (!fs::exists(program)) {
            *why = "mosquitto is not installed (Debian package mosquitto; scripts/deps.sh)";
            return false;
        }
        pid_ = fork();
        if (pid_ == 0) {
            execl(program, program, "-c", (folder_ / "mosquitto.conf").c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        if (WaitUntil([&] { return Accepts(port_); })) return true;
        std::ifstream log(folder_ / "mosquitto.log");
        *why = "mosquitto did not answer: " + std::string(std::istreambuf_iterator<char>(log), {});
        return false;
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    fs::path folder_;
    int port_;
    pid_t pid_ = -1;
};

struct Received {
    std::string topic;
    std::string payload;
    int qos;
    bool retain;
};

// Subscribes to everything (QoS 1, so each message keeps the QoS it was
// published with) and keeps what arrives; comes back by itself after a
// broker restart.
class Subscriber {
public:
    explicit Subscriber(int port, const char* user = nullptr, const char* password = nullptr) {
        mosquitto_lib_init();
        client_ = mosquitto_new(nullptr, true, this);
        if (user) mosquitto_username_pw_set(client_, user, password);
        mosquitto_connect_callback_set(client_, [](mosquitto* c, void* self, int code) {
            if (code == 0) mosquitto_subscribe(c, nullptr, "#", 1);
            std::lock_guard lock(static_cast<Subscriber*>(self)->mutex_);
            static_cast<Subscriber*>(self)->connected_ = code == 0;
        });
        mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
            std::lock_guard lock(static_cast<Subscriber*>(self)->mutex_);
            static_cast<Subscriber*>(self)->subscribed_ = true;
        });
        mosquitto_message_callback_set(
            client_, [](mosquitto*, void* self, const mosquitto_message* m) {
                auto* me = static_cast<Subscriber*>(self);
                std::lock_guard lock(me->mutex_);
                me->messages_.push_back({m->topic,
                                         std::string(static_cast<const char*>(m->payload),
                                                     static_cast<std::size_t>(m->payloadlen)),
                                         m->qos, m->retain});
            });
        mosquitto_reconnect_delay_set(client_, 1, 1, false);
        EXPECT_EQ(mosquitto_connect(client_, "127.0.0.1", port, 30), MOSQ_ERR_SUCCESS);
        mosquitto_loop_start(client_);
        EXPECT_TRUE(WaitUntil([&] {
            std::lock_guard lock(mutex_);
            return subscribed_;
        }));
    }
    ~Subscriber() {
        mosquitto_disconnect(client_);
        mosquitto_loop_stop(client_, false);
        mosquitto_destroy(client_);
    }
    std::vector<Received> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<Received> On(const std::string& topic) {
        std::vector<Received> out;
        for (const auto& m : Messages())
            if (m.topic == topic) out.push_back(m);
        return out;
    }
    std::size_t Count(const std::function<bool(const Received&)>& which) {
        std::size_t n = 0;
        for (const auto& m : Messages()) n += which(m) ? 1 : 0;
        return n;
    }
    bool WaitFor(const std::function<bool(const Received&)>& which, std::size_t count = 1,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return WaitUntil([&] { return Count(which) >= count; }, limit);
    }
    void Publish(const std::string& topic, const std::string& payload) {
        mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), 1, false);
    }

private:
    mosquitto* client_;
    std::mutex mutex_;
    bool connected_ = false;
    bool subscribed_ = false;
    std::vector<Received> messages_;
};

// A discovery config (an empty one clears what an earlier run left).
inline bool IsConfig(const Received& m) {
    return m.topic.ends_with("/config") && !m.payload.empty();
}

}  // namespace mqtt_test
