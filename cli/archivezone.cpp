#include "archivezone.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>

namespace {

// The zone database's files start with this mark; a folder or any other
// file under it is no zone.
bool IsZoneFile(const std::string& name) {
    static const std::regex kName("[A-Za-z0-9_+-]+(/[A-Za-z0-9_+-]+)*");
    if (!std::regex_match(name, kName)) return false;
    const char* folder = std::getenv("TZDIR");
    std::ifstream file(
        std::string(folder != nullptr && *folder ? folder : "/usr/share/zoneinfo") + "/" + name,
        std::ios::binary);
    char magic[4] = {};
    return file.read(magic, sizeof magic) && std::string(magic, sizeof magic) == "TZif";
}

}  // namespace

std::optional<std::string> ArchiveZoneTz(const std::string& zone) {
    static const std::regex kFixed("UTC([+-])([0-9]{1,2})(:([0-9]{2}))?");
    std::smatch parts;
    if (std::regex_match(zone, parts, kFixed)) {
        const int hours = std::stoi(parts[2]);
        const int minutes = parts[4].matched ? std::stoi(parts[4]) : 0;
        if (hours > 14 || minutes > 59 || (hours == 14 && minutes > 0)) return std::nullopt;
        const std::string hh = (hours < 10 ? "0" : "") + std::to_string(hours);
        const std::string mm = (minutes < 10 ? "0" : "") + std::to_string(minutes);
        // POSIX counts the offset westward: UTC+03:00 is "<UTC+0300>-03:00".
        const bool east = parts[1] == "+";
        return "<UTC" + parts[1].str() + hh + mm + ">" + (east ? "-" : "+") + hh + ":" + mm;
    }
    if (IsZoneFile(zone)) return zone;
    return std::nullopt;
}

std::string FixedZoneName(long secondsEast) {
    const long minutes = (secondsEast < 0 ? -secondsEast : secondsEast) / 60;
    char text[48];
    std::snprintf(text, sizeof text, "UTC%c%02ld:%02ld", secondsEast < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}
