#include "mqttsettings.h"

std::string MqttSettings::Address() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(Port());
}
