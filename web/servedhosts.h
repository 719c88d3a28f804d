#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "listenaddress.h"

namespace web {

// The names a browser may use to reach the server. A page elsewhere can make
// a name of its own point at this machine (DNS rebinding) and then read the
// answers as its own: such a request carries that name in its Host header
// and is refused. An address written as such (127.0.0.1, [::1],
// 192.168.1.5) cannot be rebound and is taken, as are "localhost", the name
// the server was bound by and, when it is open to the network, the
// machine's own name (with its domain and as NAME.local).
class ServedHosts {
public:
    explicit ServedHosts(const ListenAddress& bound);
    // hostHeader as sent: "name", "name:port", "1.2.3.4:port", "[::1]:port".
    bool Allows(std::string_view hostHeader) const;

private:
    std::vector<std::string> names_;  // lower case
};

// The URLs' authorities a browser on this or another machine can use for the
// server: for an address that stands for all interfaces (0.0.0.0, [::]) one
// per address of this machine's interfaces that are up (loopback last, IPv6
// link-local ones left out: a browser would need their interface's name
// too); otherwise the bound address alone.
std::vector<std::string> BrowserAuthorities(const ListenAddress& bound);

}  // namespace web
