// Any text as a --correction value: refused with a usage error or accepted
// as points of one channel 1..10, never anything else.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commandline.h"
#include "correctionoptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CorrectionOptions options;
    try {
        ParseCorrection("--correction", text, options);
    } catch (const cli::UsageError& error) {
        if (error.text.empty()) std::abort();
        return 0;
    }
    if (options.given.size() != 1) std::abort();
    const auto& [channel, points] = options.given.front();
    if (channel < 0 || channel >= kChannelCount || points.empty()) std::abort();
    ComposeCorrections(options);
    if (!std::isfinite(options.corrections.Apply(channel, 21.5))) std::abort();
    return 0;
}
