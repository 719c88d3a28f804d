#pragma once

#include <string>

namespace cli {

// The port as the default device tag: "COMn" however the user wrote it
// ("com3" and "COM3" are one instrument, so one series), a device path as given.
std::string CanonicalPortName(const std::string& port);

}  // namespace cli
