#include "livesnapshot.h"

namespace web {

bool LiveSnapshot::Fresh(std::int64_t now) const {
    return lastSampleTime && now - *lastSampleTime <= 3 * std::int64_t{pollingPeriod} + 1;
}

}  // namespace web
