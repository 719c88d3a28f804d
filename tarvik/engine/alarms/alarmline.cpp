#include "alarmline.h"

#include <algorithm>

#include "decimaltext.h"
#include "tarviktexts.h"

namespace alarm_limits {

namespace {

std::string CommaDecimal(double value) {
    std::string text = FixedDecimal(value, 2);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

}  // namespace

std::string AlarmLine(const Event& event) {
    const bool humidity = event.quantity == Quantity::Humidity;
    std::string line =
        std::string(tarvik_text::kChannelPrefix) + std::to_string(event.channel + 1) + ": ";
    if (event.kind == Event::Kind::ReadingLost)
        return line + (humidity ? "нет показания влажности" : "нет показания температуры") +
               ", тревога остаётся";
    line += humidity ? "влажность " : "температура ";
    line += CommaDecimal(event.value);
    switch (event.state) {
        case State::Above:
            return line + " выше предела " + CommaDecimal(event.limit.value_or(0));
        case State::Below:
            return line + " ниже предела " + CommaDecimal(event.limit.value_or(0));
        case State::Normal:
            break;
    }
    return line + " в норме";
}

}  // namespace alarm_limits
