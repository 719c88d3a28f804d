#include "archivehelpers.h"

#include <cstdlib>

#include "archivefile.h"

std::string FileText(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string FixturePath(const char* name) {
    // Appended in steps: GCC 12 sees a false array-bounds overflow in the
    // one-line sum of these literals in some builds.
    std::string path = PELMARA_FIXTURES;
    path += '/';
    path += name;
    return path;
}

ArchiveSettings Range(int first, int last, ArchiveDevice device) {
    ArchiveSettings settings;
    settings.firstRecord = first;
    settings.lastRecord = last;
    settings.device = device;
    settings.fileName = "out.csv";
    return settings;
}

int TickToEnd(ArchiveRun& run, int limit) {
    int ticks = 0;
    while (run.Busy() && ticks < limit) {
        run.Tick();
        ++ticks;
    }
    return ticks;
}

std::vector<sim::ArchiveRecord> OneRecordPerStamp(int count) {
    std::vector<sim::ArchiveRecord> records;
    for (int r = 0; r < count; ++r)
        records.push_back(
            Record({static_cast<std::int8_t>(r), 0, 10, 1, 1, 1}, 1, static_cast<float>(r)));
    return records;
}

std::string Header() {
    return ArchiveFile::Header(ArchiveDevice::Klv7306);
}

std::string RecordLine(int r, int counter) {
    return "\n" + std::to_string(counter) + ";10:0:" + std::to_string(r) + ";1.1.1;" +
           std::to_string(r) + ",0000;;;;;;;;;;;;";
}
