#include "storedstamp.h"

#include <cstdio>
#include <cstdlib>

std::string LocalStampText(std::int32_t stamp, const char* format) {
    const std::time_t t = StampTime(stamp);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

std::string IsoLocalStampText(std::int32_t stamp) {
    const std::time_t t = StampTime(stamp);
    std::tm local{};
    localtime_r(&t, &local);
    // strftime's %z has no colon: "+0530".
    const int minutes = static_cast<int>(std::labs(local.tm_gmtoff) / 60) % (24 * 60);
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", local.tm_gmtoff < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return LocalStampText(stamp, "%Y-%m-%dT%H:%M:%S") + zone;
}
