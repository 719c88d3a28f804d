#pragma once

#include <string>

// UTF-8 text to single-byte Windows-1251, for the headers of spreadsheet
// files. Characters without a 1251 byte become '?'.
std::string ToCp1251(const std::string& utf8);
