#include "listenaddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>

namespace web {

std::string ListenAddress::Authority() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool ListenAddress::Loopback() const {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return host == "localhost" || host == "localhost.";
}

bool ListenAddress::Wildcard() const {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return v4.s_addr == INADDR_ANY;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_UNSPECIFIED(&v6);
}

std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error,
                                                bool allowAnyPort) {
    ListenAddress address;
    std::string portText = text;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("]:");
        if (close == std::string::npos || close == 1) {
            *error = "a bracketed address needs a port after it: [ADDR]:PORT";
            return std::nullopt;
        }
        address.host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
        address.explicitHost = true;
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        address.host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        if (address.host.empty() || address.host.find(':') != std::string::npos) {
            *error = "the address must be a name, an IPv4 address or [an IPv6 address]";
            return std::nullopt;
        }
        address.explicitHost = true;
    }
    int port = -1;
    const auto [end, fault] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    const int lowest = allowAnyPort ? 0 : 1;
    if (portText.empty() || fault != std::errc() || end != portText.data() + portText.size() ||
        port < lowest || port > 65535) {
        *error = "the port must be a number from " + std::to_string(lowest) + " to 65535";
        return std::nullopt;
    }
    address.port = port;
    return address;
}

}  // namespace web
