#include "channelcorrections.h"

#include <algorithm>
#include <cmath>

#include "decimaltext.h"
#include "readingrule.h"

bool ChannelCorrections::Set(int channel, std::vector<CorrectionPoint> points, std::string* error) {
    const auto fail = [error](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    if (channel < 0 || channel >= kChannelCount)
        return fail("no channel " + std::to_string(channel + 1));
    for (const CorrectionPoint& point : points)
        if (std::string problem = PointProblem(point); !problem.empty()) return fail(problem);
    std::sort(points.begin(), points.end(), [](const CorrectionPoint& a, const CorrectionPoint& b) {
        return a.reading < b.reading;
    });
    const auto twin = std::adjacent_find(
        points.begin(), points.end(),
        [](const CorrectionPoint& a, const CorrectionPoint& b) { return a.reading == b.reading; });
    if (twin != points.end())
        return fail("two points at the reading " + FixedDecimal(twin->reading, 2));
    points_[static_cast<std::size_t>(channel)] = std::move(points);
    return true;
}

std::string ChannelCorrections::PointProblem(const CorrectionPoint& point) {
    if (!ReadingInRange(point.reading))
        return "reading " + FixedDecimal(point.reading, 2) + " is outside the instrument's range";
    if (!CorrectionInRange(point.correction))
        return "correction " + FixedDecimal(point.correction, 2) + " is beyond ±" +
               FixedDecimal(kLargestCorrection, 0) + " °C";
    return {};
}

const std::vector<CorrectionPoint>& ChannelCorrections::Points(int channel) const {
    return points_[static_cast<std::size_t>(channel)];
}

std::uint32_t ChannelCorrections::CorrectedMask() const {
    std::uint32_t mask = 0;
    for (int k = 0; k < kChannelCount; ++k)
        if (!points_[static_cast<std::size_t>(k)].empty()) mask |= 1u << k;
    return mask;
}

double ChannelCorrections::CorrectionAt(int channel, double reading) const {
    if (channel < 0 || channel >= kChannelCount) return 0;
    const std::vector<CorrectionPoint>& points = Points(channel);
    if (points.empty()) return 0;
    if (!(reading > points.front().reading)) return points.front().correction;
    if (!(reading < points.back().reading)) return points.back().correction;
    // The first point above the reading, and the one before it.
    const auto above = std::upper_bound(
        points.begin(), points.end(), reading,
        [](double value, const CorrectionPoint& point) { return value < point.reading; });
    const CorrectionPoint& low = *(above - 1);
    const CorrectionPoint& high = *above;
    const double share = (reading - low.reading) / (high.reading - low.reading);
    return low.correction + share * (high.correction - low.correction);
}

double ChannelCorrections::Apply(int channel, double value) const {
    if (!IsReading(value)) return value;
    return value + CorrectionAt(channel, value);
}

void ChannelCorrections::ApplyTo(double* values, std::uint32_t mask) const {
    const std::uint32_t corrected = mask & CorrectedMask();
    for (int k = 0; k < kChannelCount; ++k)
        if (corrected & (1u << k)) values[k] = Apply(k, values[k]);
}

void ChannelCorrections::ApplyTo(ArchiveRecord& record) const {
    for (int i = 0; i < record.valueCount; ++i) {
        const int channel = record.firstChannel - 1 + i;
        if (channel < 0 || channel >= kChannelCount || Points(channel).empty()) continue;
        float& value = record.values[static_cast<std::size_t>(i)];
        value = static_cast<float>(Apply(channel, static_cast<double>(value)));
    }
}

std::string ChannelNumbersText(std::uint32_t mask) {
    std::string text;
    for (int k = 0; k < kChannelCount; ++k) {
        if (!(mask & (1u << k))) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(k + 1);
    }
    return text;
}
