#include "utf8csv.h"

#include <cmath>

#include "atomicfile.h"
#include "decimaltext.h"
#include "storedstamp.h"

namespace utf8_csv {

namespace {

constexpr const char* kLineEnd = "\r\n";

bool IsValue(double value) {
    return value > CTarvikDoc::kNoValue && std::isfinite(value);
}

void AppendField(std::string& line, double value) {
    line += ',';
    if (IsValue(value)) line += FixedDecimal(value, 4);
}

}  // namespace

std::uint32_t StoredChannelMask(const CTarvikDoc& doc) {
    std::uint32_t mask = 0;
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        const double* temperatures = doc.Temperatures(k);
        for (int i = 0; i < doc.SampleCount(); ++i)
            if (IsValue(temperatures[i])) {
                mask |= 1u << k;
                break;
            }
    }
    return mask;
}

std::string Build(const CTarvikDoc& doc, const Columns& columns) {
    const auto shown = [&columns](int k) { return (columns.channelMask & (1u << k)) != 0; };
    std::string text = "time";
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        if (!shown(k)) continue;
        const std::string name = "channel" + std::to_string(k + 1);
        text += ',' + name;
        if (columns.withHumidity) text += ',' + name + "_humidity," + name + "_dew_point";
    }
    text += kLineEnd;
    for (int i = 0; i < doc.SampleCount(); ++i) {
        text += IsoLocalStampText(doc.TimeStamps()[i]);
        for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
            if (!shown(k)) continue;
            const double temperature = doc.Temperatures(k)[i];
            AppendField(text, temperature);
            if (!columns.withHumidity) continue;
            const double humidity = doc.Humidities(k)[i];
            const bool both = IsValue(temperature) && IsValue(humidity);
            AppendField(text, both ? humidity : NAN);
            const auto dewPoint =
                both ? psychrometry::DewPointAt(temperature, humidity) : std::nullopt;
            AppendField(text, dewPoint.value_or(NAN));
        }
        text += kLineEnd;
    }
    return text;
}

FileResult Export(const std::string& path, const CTarvikDoc& doc, const Columns& columns) {
    const std::string text = Build(doc, columns);
    return ReplaceFileAtomically(path, text.data(), text.size());
}

}  // namespace utf8_csv
