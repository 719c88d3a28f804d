// Any text as the value of --alarm or --alarm-humidity (the first byte
// chooses which): either a usage error or a channel's limits that can stand.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "alarmoptions.h"
#include "commandline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto quantity =
        data[0] & 1 ? alarm_limits::Quantity::Humidity : alarm_limits::Quantity::Temperature;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    AlarmOptions::ChannelLimit limit;
    try {
        limit = ParseChannelLimit("--alarm", text, quantity);
    } catch (const cli::UsageError& refused) {
        if (refused.text.empty()) std::abort();
        return 0;
    }
    if (limit.channel < 0 || limit.channel >= kChannelCount || limit.quantity != quantity ||
        !limit.limits.Any() || !alarm_limits::LimitsProblem(limit.limits).empty())
        std::abort();
    return 0;
}
