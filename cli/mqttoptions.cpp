#include "mqttoptions.h"

#include <fstream>
#include <string_view>

#include "commandline.h"
#include "settingsfile.h"
#include "utf8decode.h"

namespace {

// Room enough for any sensible topic tree; the rest of each topic follows.
constexpr std::size_t kLongestPrefix = 200;

}  // namespace

namespace mqtt_options {

void ParseBroker(const std::string& option, const std::string& text, MqttOptions& options) {
    std::string host = text;
    std::string port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos || (close + 1 < text.size() && text[close + 1] != ':'))
            throw cli::UsageError{option + ": '" + text + "' is no HOST[:PORT] ([IPv6]:PORT)"};
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) port = text.substr(close + 2);
    } else if (const auto colon = text.find(':');
               colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (host.empty()) throw cli::UsageError{option + ": the host is empty in '" + text + "'"};
    for (unsigned char c : host)
        if (c <= ' ' || c == '/' || c == 0x7f)
            throw cli::UsageError{option + ": '" + host + "' is no host name or address"};
    options.host = host;
    options.port = 0;
    if (!port.empty() || text.back() == ':')
        options.port = static_cast<int>(cli::ParseInteger(option + " port", port, 1, 65535));
}

std::string ParsePrefix(const std::string& option, const std::string& text) {
    const auto refuse = [&](const std::string& why) {
        return cli::UsageError{option + ": '" + text + "' " + why};
    };
    if (text.empty()) throw refuse("is empty");
    // Topics are UTF-8 text; a broker drops the client that sends other bytes.
    if (!IsUtf8(text)) throw cli::UsageError{option + ": the prefix is not UTF-8 text"};
    if (text.size() > kLongestPrefix)
        throw cli::UsageError{option + ": the prefix is longer than " +
                              std::to_string(kLongestPrefix) + " bytes"};
    if (text.find_first_of("+#") != std::string::npos)
        throw refuse("holds a wildcard (+ or #), which no topic may hold");
    if (text.front() == '$') throw refuse("starts with $, which the broker keeps for itself");
    if (text.front() == '/' || text.back() == '/' || text.find("//") != std::string::npos)
        throw refuse("has an empty topic level");
    for (unsigned char c : text)
        if (c < ' ' || c == 0x7f) throw refuse("holds a control character");
    return text;
}

namespace {

// A password file is read as a settings file is: only a regular file, an
// open that never waits, and no more than a password could sensibly need.
constexpr std::size_t kPasswordFileLimit = 4096;

std::string FirstLine(const std::string& option, const std::string& path) {
    const SettingsFileText read = ReadSettingsFile(path, kPasswordFileLimit);
    if (!read.result.ok) throw cli::UsageError{option + ": " + read.result.TextFor(path)};
    std::string line = read.text.substr(0, read.text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

void Complete(MqttOptions& options, const char* passwordFromEnvironment) {
    if (!options.Enabled()) {
        const bool anyGiven = options.prefix != "klv7306" ||
                              options.discoveryPrefix != "homeassistant" || !options.discovery ||
                              !options.user.empty() || !options.passwordFile.empty() ||
                              options.tls || !options.caFile.empty() || options.required;
        if (anyGiven) throw cli::UsageError{"the --mqtt-... options need --mqtt HOST[:PORT]"};
        return;
    }
    if (!options.caFile.empty()) {
        if (!options.tls) throw cli::UsageError{"--mqtt-cafile needs --mqtt-tls"};
        if (!std::ifstream(options.caFile))
            throw cli::UsageError{"--mqtt-cafile: cannot read '" + options.caFile + "'"};
    }
    if (!options.passwordFile.empty()) {
        if (options.user.empty()) throw cli::UsageError{"--mqtt-password-file needs --mqtt-user"};
        options.password = FirstLine("--mqtt-password-file", options.passwordFile);
        options.hasPassword = true;
    } else if (passwordFromEnvironment != nullptr && !options.user.empty()) {
        options.password = passwordFromEnvironment;
        options.hasPassword = true;
    }
}

}  // namespace mqtt_options
