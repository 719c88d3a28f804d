#pragma once

#include <chrono>
#include <string>

// Where and how a run publishes to an MQTT broker (the tool fills them from
// its --mqtt... options).
struct MqttSettings {
    std::string host;  // empty: no broker
    int port = 0;      // 0: the standard port (1883, 8883 with TLS)
    std::string prefix = "klv7306";
    std::string discoveryPrefix = "homeassistant";
    bool discovery = true;
    std::string user;
    std::string passwordFile;
    std::string password;  // from the file or the environment, never from the command line
    bool hasPassword = false;
    bool tls = false;
    std::string caFile;  // empty: the system's certificate authorities
    bool required = false;
    // After a failed try, the next one after firstRetry, then after twice
    // the wait before, up to longestRetry; tests shorten them.
    std::chrono::milliseconds firstRetry{3000};
    std::chrono::milliseconds longestRetry{60000};
    // Home Assistant's birth messages bring the configs again at most once
    // in this time; one that comes sooner is answered when it is over.
    std::chrono::milliseconds republishGap{10000};

    bool Enabled() const { return !host.empty(); }
    int Port() const { return port != 0 ? port : tls ? 8883 : 1883; }
    // "broker.lan:1883", "[::1]:1883": how the log names the broker.
    std::string Address() const;
};
