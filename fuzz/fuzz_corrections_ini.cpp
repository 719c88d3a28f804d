// Any bytes as Corrections.ini: the parser stays inside them, and whatever
// it accepts is well-formed corrections that read back the same.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "correctionsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto parsed = corrections_file::Parse(text, &error);
    if (!parsed) {
        if (error.rfind("line ", 0) != 0) std::abort();  // every refusal names its line
        return 0;
    }
    for (int k = 0; k < kChannelCount; ++k) {
        const auto& points = parsed->Points(k);
        for (std::size_t i = 1; i < points.size(); ++i)
            if (!(points[i - 1].reading < points[i].reading)) std::abort();
        if (!std::isfinite(parsed->Apply(k, 20.0))) std::abort();
    }
    if (corrections_file::Parse(corrections_file::Format(*parsed), nullptr) != parsed) std::abort();
    return 0;
}
