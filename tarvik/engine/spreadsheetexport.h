#pragma once

#include <string>

#include "atomicfile.h"
#include "tarvikdoc.h"

// The spreadsheet export: all stored samples as semicolon-separated text,
// wholly single-byte Windows-1251 (the records are ASCII):
//   kMakerName " \n"
//   " " kMakerWeb " \n"
//   "№ Зап.;Дата;Время;Канал 1;…;Канал 10;"
// then for each sample i, "\n" and thirteen fields, each closed by ';':
//   i + 1; the local date " d. m.yy" ("%2d.%2d.%2d", year - 2000);
//   the local time "HH:MM:SS "; channels 1..10 as "%.4f" with a decimal
//   comma (-1000,0000 for no reading).
// Time stamps are read as unsigned 32-bit seconds, so dates after January
// 2038 come out right. Every channel is written, whatever is enabled.
namespace spreadsheet_export {

// The three header lines.
std::string Header();

// The whole file for the doc's current sample count.
std::string Build(const CTarvikDoc& doc);

// Builds the file and replaces path with it atomically (see
// ReplaceFileAtomically for the failure texts). The store is not changed.
FileResult Export(const std::string& path, const CTarvikDoc& doc);

}  // namespace spreadsheet_export
