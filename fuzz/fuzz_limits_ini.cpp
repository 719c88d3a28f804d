// Any bytes as Limits.ini: the reader stays inside them, and what it takes
// is limits that can stand and that write back to the same settings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "limitsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto parsed = alarm_limits::ParseLimits(text, &error);
    if (!parsed) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    for (const alarm_limits::ChannelLimits& channel : parsed->channels)
        for (const alarm_limits::Limits* pair : {&channel.temperature, &channel.humidity})
            if (!alarm_limits::LimitsProblem(*pair).empty()) std::abort();
    if (parsed->hysteresis.temperature < 0 || parsed->hysteresis.humidity < 0) std::abort();
    const auto again = alarm_limits::ParseLimits(alarm_limits::FormatLimits(*parsed), nullptr);
    if (!again || !(*again == *parsed)) std::abort();
    for (const int channel : alarm_limits::ChannelsSetButNotEnabled(*parsed))
        if (channel < 0 || channel >= kChannelCount ||
            parsed->channels[static_cast<std::size_t>(channel)].enabled)
            std::abort();
    return 0;
}
