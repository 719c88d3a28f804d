#include "correctionsfile.h"

#include <array>
#include <vector>

#include "decimaltext.h"
#include "settingstext.h"
#include "settingsfile.h"

namespace corrections_file {

using settings_text::ChannelOfSection;
using settings_text::LineProblem;
using settings_text::WalkIni;

std::string Format(const ChannelCorrections& corrections) {
    std::string text = "; Calibration corrections, degrees Celsius: reading=correction\n";
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const auto& points = corrections.Points(channel);
        if (points.empty()) continue;
        text += "[Channel" + std::to_string(channel + 1) + "]\n";
        for (const CorrectionPoint& point : points)
            text += PlainDecimal(point.reading) + "=" + PlainDecimal(point.correction) + "\n";
    }
    return text;
}

std::optional<ChannelCorrections> Parse(std::string_view text, std::string* error) {
    std::array<std::vector<CorrectionPoint>, kChannelCount> points;
    int channel = -1;
    const auto onSection = [&](std::string_view name) -> LineProblem {
        channel = ChannelOfSection(name);
        if (channel < 0) return "unknown section [" + std::string(name) + "]";
        return {};
    };
    const auto onEntry = [&](std::string_view readingText,
                             std::string_view correctionText) -> LineProblem {
        if (channel < 0) return "a point stands before any [ChannelN]";
        const auto reading = ParsePlainDecimal(readingText);
        if (!reading) return "reading '" + std::string(readingText) + "' is not a number";
        const auto correction = ParsePlainDecimal(correctionText);
        if (!correction) return "correction '" + std::string(correctionText) + "' is not a number";
        if (LineProblem problem = ChannelCorrections::PointProblem({*reading, *correction});
            !problem.empty())
            return problem;
        auto& channelPoints = points[static_cast<std::size_t>(channel)];
        for (const CorrectionPoint& point : channelPoints)
            if (point.reading == *reading)
                return "a second point at the reading " + std::string(readingText);
        channelPoints.push_back({*reading, *correction});
        return {};
    };
    if (auto problem = WalkIni(text, "reading=correction", onSection, onEntry)) {
        if (error) *error = std::move(*problem);
        return std::nullopt;
    }
    ChannelCorrections corrections;
    for (int k = 0; k < kChannelCount; ++k)
        corrections.Set(k, std::move(points[static_cast<std::size_t>(k)]));
    return corrections;
}

FileResult Read(const std::string& path, bool missingIsEmpty, ChannelCorrections& corrections) {
    const SettingsFileText file = ReadSettingsFile(path, kMaxFileBytes);
    if (!file.result.ok) {
        if (file.missing && missingIsEmpty) {
            corrections = ChannelCorrections{};
            return FileResult::Success();
        }
        return file.result;
    }
    std::string problem;
    auto parsed = Parse(file.text, &problem);
    if (!parsed) return {false, path + ": " + problem, true};
    corrections = std::move(*parsed);
    return FileResult::Success();
}

}  // namespace corrections_file
