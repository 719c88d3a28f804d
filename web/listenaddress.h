#pragma once

#include <optional>
#include <string>

namespace web {

// Where the server listens: "[ADDR:]PORT". Without an address it is the
// loopback 127.0.0.1 alone; "0.0.0.0:9730" and "[::]:9730" open it to the
// network.
struct ListenAddress {
    std::string host = "127.0.0.1";
    int port = 0;
    bool explicitHost = false;  // the user named the address

    // "127.0.0.1:9730", "[::]:9730": as a URL's authority.
    std::string Authority() const;
    // Reached from this machine alone: 127.0.0.0/8, ::1 or "localhost".
    bool Loopback() const;
    // Every interface of the machine: 0.0.0.0 or ::.
    bool Wildcard() const;
};

// nullopt with the reason for a wrong form or a port outside 1..65535
// (0 as well when allowAnyPort, for the tests' free port).
std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error,
                                                bool allowAnyPort = false);

}  // namespace web
