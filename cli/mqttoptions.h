#pragma once

#include <string>

#include "mqttsettings.h"

// The MQTT options of `klv7306 monitor`, as its help text describes them:
// the publisher's settings.
using MqttOptions = MqttSettings;

namespace mqtt_options {

// --mqtt HOST[:PORT]; an IPv6 address in brackets when a port follows
// ("[::1]:1883"). Throws cli::UsageError.
void ParseBroker(const std::string& option, const std::string& text, MqttOptions& options);
// A topic prefix: topic levels without the wildcards + and #, none empty,
// not starting with $ (the broker's own topics). Throws cli::UsageError.
std::string ParsePrefix(const std::string& option, const std::string& text);
// After all options are read: the MQTT options given without --mqtt, the
// password (the file first, else the environment's KLV_MQTT_PASSWORD, only
// with --mqtt-user) and the files named. Throws cli::UsageError.
void Complete(MqttOptions& options, const char* passwordFromEnvironment);

}  // namespace mqtt_options
