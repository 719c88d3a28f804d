#include "sampleoutput.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "lineprotocol.h"
#include "storedstamp.h"

namespace {

// A value is there when it is a number above the no-value marker.
bool HasValue(double value) {
    return std::isfinite(value) && value > CTarvikDoc::kNoValue;
}

std::string Field(double value, bool accepted) {
    if (!accepted || !HasValue(value)) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

}  // namespace

std::string LocalDateTime(std::int32_t stamp) {
    return LocalStampText(stamp, "%Y-%m-%d %H:%M:%S");
}

std::int64_t StampNanoseconds(std::int32_t stamp) {
    return static_cast<std::int64_t>(StampTime(stamp)) * 1'000'000'000;
}

std::string SampleOutput::Lines(const CTarvikDoc& doc, const Readings& readings, int slot) const {
    const std::int32_t stamp = doc.TimeStamps()[slot];
    const auto accepted = [&](int k) { return (readings.acceptedMask & (1u << k)) != 0; };
    const bool wetAccepted = withHumidity && wetChannel >= 0 &&
                             wetChannel < CTarvikDoc::kChannels && accepted(wetChannel);
    std::string out;
    if (format == cli::OutputFormat::Text) {
        out = LocalDateTime(stamp);
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            out += '\t' + Field(doc.Temperatures(k)[slot], accepted(k));
        if (withHumidity)
            for (int k = 0; k < CTarvikDoc::kChannels; ++k)
                out += '\t' + Field(doc.Humidities(k)[slot], accepted(k) && wetAccepted);
        return out + '\n';
    }
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        if (!accepted(k)) continue;
        line_protocol::Point point;
        point.measurement = "klv7306";
        point.tags = {{"channel", std::to_string(k + 1)}, {"device", deviceName}};
        const double temperature = doc.Temperatures(k)[slot];
        if (HasValue(temperature)) point.fields.emplace_back("temperature", temperature);
        if (wetAccepted) point.fields.emplace_back("humidity", doc.Humidities(k)[slot]);
        point.timeNs = StampNanoseconds(stamp);
        if (auto line = line_protocol::Format(point)) out += *line + '\n';
    }
    return out;
}
