#pragma once

#include <string>

namespace web {

// /favicon.ico: a 16 × 16 thermometer drawn here, as an ICO file.
const std::string& FaviconIco();

}  // namespace web
