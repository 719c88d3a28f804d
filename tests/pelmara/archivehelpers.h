#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archiverun.h"
#include "simulator.h"
#include "testsupport.h"

std::string FileText(const std::filesystem::path& path);
std::string FixturePath(const char* name);

// Archive run helpers shared by the run tests.
inline const std::array<std::int8_t, 6> kStampA = {30, 5, 14, 12, 11, 7};
inline const std::array<std::int8_t, 6> kStampB = {31, 5, 14, 12, 11, 7};
// Records first..last into out.csv.
ArchiveSettings Range(int first, int last, ArchiveDevice device = ArchiveDevice::Klv7306);
// Ticks until the run ends (at most `limit` ticks); the number of ticks.
int TickToEnd(ArchiveRun& run, int limit = 400);
// Records 0..count-1, one a second, channel 1 carrying the number.
std::vector<sim::ArchiveRecord> OneRecordPerStamp(int count);
// The ten-channel file header.
std::string Header();
// The line of record r of OneRecordPerStamp, written when the record
// counter stood at `counter`.
std::string RecordLine(int r, int counter);
