#pragma once

#include <cstdint>
#include <string>

#include "livesnapshot.h"

namespace web {

inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

// The snapshot in Prometheus' text exposition format, base units (°C, a
// humidity ratio 0..1, grams per cubic metre, seconds), one HELP and TYPE per family that has a
// line, no time stamps on the lines. A reading gives a line only when it
// was accepted in the latest sample and that sample is fresh at now (Unix
// seconds), so a channel that fell silent goes stale in Prometheus.
std::string MetricsText(const LiveSnapshot& snapshot, std::int64_t now);

// A label value as the format wants it: backslash, double quote and line
// feed escaped.
std::string EscapeLabelValue(const std::string& value);

// A value with no more digits than the views give: rounded to `decimals`
// (kValueDecimals; two more for a ratio of percent), then the shortest
// text that reads back as that value ("21.3", "0.6425").
std::string ValueText(double value, int decimals);

}  // namespace web
