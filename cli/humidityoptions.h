#pragma once

#include <string>

#include "commandvalues.h"  // the pressure range

// The humidity settings a command takes (--coef, --pressure), read as the
// engine holds them: single precision, finite, the pressure in the range
// the psychrometric formula is meant for. Throw cli::UsageError.
float ParseCoefficientOption(const std::string& option, const std::string& text);
float ParsePressureOption(const std::string& option, const std::string& text);
