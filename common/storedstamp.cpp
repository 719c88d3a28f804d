#include "storedstamp.h"

std::string LocalStampText(std::int32_t stamp, const char* format) {
    const std::time_t t = StampTime(stamp);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}
