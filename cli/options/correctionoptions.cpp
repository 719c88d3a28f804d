#include "correctionoptions.h"

#include <algorithm>

#include "correctionsfile.h"
#include "optiontable.h"
#include "optionvalues.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// The points of "R1=C1,R2=C2" or "R1=C1;R2=C2". A comma between points
// cannot also stand in a number, so decimal commas need ';' between points;
// a single point may hold them either way.
std::vector<std::string> PointTexts(const std::string& points) {
    if (points.find(';') != std::string::npos) return Split(points, ';');
    std::vector<std::string> parts = Split(points, ',');
    const bool onePoint = points.find('=') == points.rfind('=') &&
                          std::none_of(parts.begin(), parts.end(),
                                       [](const std::string& part) { return part.empty(); });
    if (onePoint) return {points};
    return parts;
}

}  // namespace

void ParseCorrection(const std::string& option, const std::string& text,
                     CorrectionOptions& options) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        throw cli::UsageError{option + ": expected CH:OFFSET or CH:READING=CORRECTION,…, got '" +
                              text + "'"};
    const int channel = cli::ParseChannelOption(option + " channel", text.substr(0, colon));
    const std::string rest = text.substr(colon + 1);
    std::vector<CorrectionPoint> points;
    if (rest.find('=') == std::string::npos) {
        // One point: the same correction at every reading.
        points.push_back({0.0, cli::ParseNumber(option, rest)});
    } else {
        for (const std::string& pair : PointTexts(rest)) {
            const std::size_t equals = pair.find('=');
            if (equals == std::string::npos)
                throw cli::UsageError{option + ": expected READING=CORRECTION, got '" + pair +
                                      "' (with decimal commas, separate the points by ';')"};
            points.push_back({cli::ParseNumber(option, pair.substr(0, equals)),
                              cli::ParseNumber(option, pair.substr(equals + 1))});
        }
    }
    // Checked here, so that the mistake is told with the option that made it.
    std::string problem;
    if (!ChannelCorrections().Set(channel, points, &problem))
        throw cli::UsageError{option + " " + text + ": " + problem};
    options.given.emplace_back(channel, std::move(points));
}

void ComposeCorrections(CorrectionOptions& options) {
    options.corrections = ChannelCorrections{};
    if (!options.file.empty()) {
        const FileResult read = corrections_file::Read(options.file, false, options.corrections);
        if (!read.ok) throw cli::UsageError{read.TextFor(options.file)};
    }
    for (const auto& [channel, points] : options.given) options.corrections.Set(channel, points);
}
