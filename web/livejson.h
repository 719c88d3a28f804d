#pragma once

#include <cstdint>
#include <string>

#include "livesnapshot.h"

namespace web {

inline constexpr int kHistoryMaxMinutes = 1440;
inline constexpr std::size_t kHistoryMaxPoints = 2000;

// /api/current and each event of /events: the device, the link (up, and
// linkEnd: why the last run ended, "stopped", "linkLost", "storeFull",
// "portError", or null while one runs), the counters and every channel with
// the measurements of the latest sample (null where it gave none, or once
// the sample is no longer fresh at now) to kValueDecimals, its alarm states
// where it has limits and its chart colour ("#rrggbb").
std::string CurrentJson(const LiveSnapshot& snapshot, std::int64_t now);

// /api/history: the samples of the last `minutes` before now, per channel
// and quantity (temperature; humidity and dewPoint with a wet channel) as
// [time, value] pairs, each series thinned to at most
// kHistoryMaxPoints with every bucket's lowest and highest value kept.
std::string HistoryJson(const LiveSnapshot& snapshot, int minutes, std::int64_t now);

}  // namespace web
