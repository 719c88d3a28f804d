#pragma once

#include <array>
#include <string_view>

// The line speed list: speed index 0..11 as stored in ComPort.ini and offered
// by the port choice lists.
inline constexpr int kSpeedCount = 12;
inline constexpr std::array<std::string_view, kSpeedCount> kSpeedTexts = {
    "600",   "1200",  "2400",  "4800",  "9600",   "14400",
    "19200", "38400", "56000", "57600", "115200", "256000"};
inline constexpr std::array<unsigned, kSpeedCount> kSpeedRates = {
    600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 256000};

inline constexpr int kPortCount = 10;  // COM1 .. COM10
