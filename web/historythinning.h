#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace web {

// A time and a value of one channel's series.
using SeriesPoint = std::pair<std::int64_t, double>;

// At most maxPoints of series (in time order), for a chart of a day: when
// there are more, the series is cut into maxPoints / 2 buckets of equal
// count and each gives its lowest and its highest point, in their time
// order, so a spike of a single sample still shows.
std::vector<SeriesPoint> ThinSeries(const std::vector<SeriesPoint>& series, std::size_t maxPoints);

}  // namespace web
