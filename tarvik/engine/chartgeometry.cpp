#include "chartgeometry.h"

#include <algorithm>

#include "decimaltext.h"
#include "tarviktexts.h"
#include "tools.h"

namespace chart {

namespace {

std::string Format(float value, int decimals) {
    return FixedDecimal(static_cast<double>(value), decimals);
}

}  // namespace

ValueScale MakeValueScale(double yMax, double yMin, int windowHeight) {
    ValueScale scale;
    scale.yMax = static_cast<float>(yMax);
    scale.yMin = static_cast<float>(yMin);
    scale.height = windowHeight;
    if (scale.Valid())
        scale.perPixel = (scale.yMax - scale.yMin) / static_cast<float>(windowHeight - kPlotExtra);
    return scale;
}

int ValueY(double v, const ValueScale& scale) {
    float c = static_cast<float>(v);
    if (c > scale.yMax) c = scale.yMax;
    if (c < scale.yMin) c = scale.yMin;
    return scale.height - kMargin - static_cast<int>((c - scale.yMin) / scale.perPixel);
}

std::optional<int> LimitRow(double v, const ValueScale& scale) {
    if (!scale.Valid() || !(v >= scale.yMin && v <= scale.yMax)) return std::nullopt;
    const int y = ValueY(v, scale);
    if (y <= kMargin || y >= scale.height - kMargin) return std::nullopt;
    return y;
}

std::vector<ValueLabel> ValueLabels(double yMax, double yMin, int windowHeight) {
    std::vector<ValueLabel> labels;
    const float range = static_cast<float>(yMax) - static_cast<float>(yMin);
    const int plot = windowHeight - kPlotExtra;
    if (range <= 0 || plot <= 0) return labels;
    const float step = range / static_cast<float>(plot) * 100.0f;
    if (step <= 0) return labels;
    float label = static_cast<float>(yMin);
    labels.push_back({Format(label, 5), windowHeight - 84});
    label += step;
    int counter = 0;
    for (int y = windowHeight - kMargin; y > kMargin; y -= kTickStep) {
        if (counter == kDottedEvery) {
            counter = 0;
            labels.push_back({Format(label, 5), y - 12});
            label += step;
        }
        ++counter;
    }
    return labels;
}

std::string ValueReadout(double yMax, double yMin, int windowHeight, int y, ShownQuantity shown) {
    if (y < kMargin) return std::string(kValueAboveBlanks, ' ');
    if (y > windowHeight - kMargin) return std::string(kBlankReadout, ' ');
    const int plot = windowHeight - kPlotExtra;
    const float u =
        (static_cast<float>(yMax) - static_cast<float>(yMin)) / static_cast<float>(plot);
    const float value = static_cast<float>(plot - (y - kMargin)) * u + static_cast<float>(yMin);
    return Format(value, 3) + (shown == ShownQuantity::Humidity ? tarvik_text::kPercentSuffix
                                                                : tarvik_text::kDegreesSuffix);
}

std::string TimeReadout(int x, int s, const std::int32_t* stamps, int n) {
    if (n <= 0 || x < kMargin || s <= 0) return std::string(kBlankReadout, ' ');
    const int k = std::min((x - kMargin) / s, n - 1);
    return CTools::TimeText(stamps[k]);
}

bool GrowExtent(std::int32_t& width, int n, int s) {
    if (width >= n * s + 200) return false;
    width = n * s + 50 * s + 200;
    return true;
}

void Stretch(std::uint16_t& s, std::int32_t& width, std::int32_t zoomSpan) {
    if (s < kZoomStretchLimit) s = static_cast<std::uint16_t>(s * 2);
    width = s * zoomSpan + 100;
}

bool Compress(std::uint16_t& s, std::int32_t& width, std::int32_t zoomSpan) {
    if (s < kZoomCompressFloor) return false;
    s = static_cast<std::uint16_t>(s / 2);
    width = s * zoomSpan + 100;
    return true;
}

}  // namespace chart
