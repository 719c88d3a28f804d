#include "commandline.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "lineprotocol.h"
#include "speedlist.h"

namespace cli {

std::optional<int> PortIndexOf(const std::string& port) {
    std::string upper = port;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < kPortCount; ++i)
        if (upper == "COM" + std::to_string(i + 1)) return i;
    return std::nullopt;
}

int SpeedIndexOf(const std::string& rate) {
    if (const int index = SpeedIndexOfText(rate); index >= 0) return index;
    std::string list;
    for (auto text : kSpeedTexts) list += (list.empty() ? "" : ", ") + std::string(text);
    throw UsageError{"--speed: " + rate + " is not a line speed of the instrument (" + list + ")"};
}

long ParseInteger(const std::string& option, const std::string& text, long min, long max) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < min || value > max)
        throw UsageError{option + ": expected a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", got '" + text + "'"};
    return value;
}

double ParseNumber(const std::string& option, const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        throw UsageError{option + ": expected a number, got '" + text + "'"};
    return value;
}

std::string OptionValue(int argc, char** argv, int& i) {
    std::string option = argv[i];
    if (i + 1 >= argc) throw UsageError{option + " needs a value"};
    return argv[++i];
}

OutputFormat ParseOutputFormat(const std::string& text) {
    if (text == "text") return OutputFormat::Text;
    if (text == "influx") return OutputFormat::Influx;
    throw UsageError{"--format: expected text or influx, got '" + text + "'"};
}

std::string DeviceTag(const std::string& name, const std::string& port) {
    const std::string tag = name.empty() ? port : name;
    if (auto problem = line_protocol::TagValueProblem(tag); !problem.empty())
        throw UsageError{(name.empty() ? "the port name as the device tag " : "--name ") + problem};
    return tag;
}

}  // namespace cli
