#pragma once

#include <QString>

#include "listenaddress.h"

// "Веб-доступ": whether Tarvik shows its live values to a browser and to
// Prometheus, on which port, and whether only from this computer.
struct WebAccessSettings {
    static constexpr int kDefaultPort = 9730;

    bool on = false;
    int port = kDefaultPort;  // 1..65535
    bool localOnly = true;    // 127.0.0.1; otherwise every interface (0.0.0.0)

    // Where the server listens; a named host when it is open to the network,
    // so the warning about the missing login is said.
    web::ListenAddress Address() const;
    // The page's address as the dialog links it and the message pane says
    // it: this computer's loopback, or its name when others may reach it.
    QString PageAddress() const;

    friend bool operator==(const WebAccessSettings&, const WebAccessSettings&) = default;
};
