#pragma once

#include <string>

#include "consolelog.h"
#include "tarvikdoc.h"

// Writes the measurement file (all ten channels) and the spreadsheet export
// of the store, each when its path is not empty, and logs the outcome.
// False when one of them failed.
bool WriteMonitorFiles(const std::string& krPath, const std::string& csvPath, const CTarvikDoc& doc,
                       const ConsoleLog& log);
