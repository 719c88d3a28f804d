#pragma once

#include <array>
#include <string>
#include <string_view>

// The line speed list: speed index 0..11 as stored in ComPort.ini and offered
// by the port choice lists.
inline constexpr int kSpeedCount = 12;
inline constexpr std::array<std::string_view, kSpeedCount> kSpeedTexts = {
    "600",   "1200",  "2400",  "4800",  "9600",   "14400",
    "19200", "38400", "56000", "57600", "115200", "256000"};
inline constexpr std::array<unsigned, kSpeedCount> kSpeedRates = {
    600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 256000};
inline constexpr int kDefaultSpeedIndex = 4;  // 9600

inline constexpr int kPortCount = 10;  // COM1 .. COM10

// The text of a speed index; empty outside the list (the port then keeps
// its current rate).
inline std::string SpeedText(int speedIndex) {
    if (speedIndex < 0 || speedIndex >= kSpeedCount) return {};
    return std::string(kSpeedTexts[static_cast<std::size_t>(speedIndex)]);
}

// The index of a speed text ("9600" -> 4); -1 when the list has no such text.
inline int SpeedIndexOfText(std::string_view speedText) {
    for (int i = 0; i < kSpeedCount; ++i)
        if (speedText == kSpeedTexts[static_cast<std::size_t>(i)]) return i;
    return -1;
}

// The rate of a speed text in bit/s; 0 when the list has no such text.
inline unsigned SpeedRateOfText(std::string_view speedText) {
    const int index = SpeedIndexOfText(speedText);
    return index < 0 ? 0 : kSpeedRates[static_cast<std::size_t>(index)];
}
