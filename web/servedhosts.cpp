#include "servedhosts.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace web {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsAddress(const std::string& host) {
    in6_addr any{};
    return inet_pton(AF_INET, host.c_str(), &any) == 1 ||
           inet_pton(AF_INET6, host.c_str(), &any) == 1;
}

// The host of a Host header without its port and a final dot; empty for a
// malformed one.
std::string HostPart(std::string_view header) {
    std::string_view host = header;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return {};
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return {};
        host = host.substr(1, close - 1);
        return IsAddress(std::string(host)) ? std::string(host) : std::string();
    }
    const auto colon = host.find(':');
    if (colon != std::string_view::npos) {
        if (host.find(':', colon + 1) != std::string_view::npos) return {};
        host = host.substr(0, colon);
    }
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    return Lower(host);
}

}  // namespace

ServedHosts::ServedHosts(const ListenAddress& bound) {
    names_.push_back("localhost");
    if (!IsAddress(bound.host)) names_.push_back(Lower(bound.host));
    if (bound.Loopback()) return;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return;
    const std::string host = Lower(name);
    const std::string shortName = host.substr(0, host.find('.'));
    names_.insert(names_.end(), {host, shortName, shortName + ".local"});
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) == 0) {
        if (found != nullptr && found->ai_canonname != nullptr)
            names_.push_back(Lower(found->ai_canonname));
        freeaddrinfo(found);
    }
}

bool ServedHosts::Allows(std::string_view hostHeader) const {
    const std::string host = HostPart(hostHeader);
    if (host.empty()) return false;
    return IsAddress(host) || std::find(names_.begin(), names_.end(), host) != names_.end();
}

std::vector<std::string> BrowserAuthorities(const ListenAddress& bound) {
    if (!bound.Wildcard()) return {bound.Authority()};
    const bool ipv6 = bound.host.find(':') != std::string::npos;  // [::] takes both families
    std::vector<std::string> open, loopback;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* at = interfaces; at != nullptr; at = at->ifa_next) {
            if (at->ifa_addr == nullptr || (at->ifa_flags & IFF_UP) == 0) continue;
            const int family = at->ifa_addr->sa_family;
            char text[INET6_ADDRSTRLEN] = {};
            if (family == AF_INET) {
                inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr,
                          text, sizeof text);
            } else if (family == AF_INET6 && ipv6) {
                const auto* address = reinterpret_cast<const sockaddr_in6*>(at->ifa_addr);
                if (IN6_IS_ADDR_LINKLOCAL(&address->sin6_addr)) continue;
                inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text);
            } else {
                continue;
            }
            ListenAddress one{text, bound.port, true};
            auto& into = (at->ifa_flags & IFF_LOOPBACK) != 0 ? loopback : open;
            if (std::find(into.begin(), into.end(), one.Authority()) == into.end())
                into.push_back(one.Authority());
        }
        freeifaddrs(interfaces);
    }
    open.insert(open.end(), loopback.begin(), loopback.end());
    if (open.empty()) open.push_back(ListenAddress{"127.0.0.1", bound.port, true}.Authority());
    return open;
}

}  // namespace web
