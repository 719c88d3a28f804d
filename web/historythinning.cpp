#include "historythinning.h"

#include <algorithm>

namespace web {

std::vector<SeriesPoint> ThinSeries(const std::vector<SeriesPoint>& series, std::size_t maxPoints) {
    if (series.size() <= maxPoints) return series;
    const std::size_t buckets = maxPoints / 2;
    std::vector<SeriesPoint> out;
    if (buckets == 0) return out;
    out.reserve(buckets * 2);
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t begin = b * series.size() / buckets;
        const std::size_t end = (b + 1) * series.size() / buckets;
        std::size_t low = begin, high = begin;
        for (std::size_t i = begin; i < end; ++i) {
            if (series[i].second < series[low].second) low = i;
            if (series[i].second > series[high].second) high = i;
        }
        out.push_back(series[std::min(low, high)]);
        if (low != high) out.push_back(series[std::max(low, high)]);
    }
    return out;
}

}  // namespace web
