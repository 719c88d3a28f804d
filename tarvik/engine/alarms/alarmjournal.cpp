#include "alarmjournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <fstream>
#include <sstream>

namespace alarm_journal {

std::string PathBeside(const std::string& journalPath) {
    return journalPath + ".alarms";
}

bool Append(const std::string& journalPath, const std::string& line) {
    if (journalPath.empty()) return false;
    const int fd =
        open(PathBeside(journalPath).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string record = line + "\n";
    // One write: a line is whole or, after a crash mid-write, left out by Read.
    const bool written =
        write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size()) &&
        fdatasync(fd) == 0;
    close(fd);
    return written;
}

std::vector<std::string> Read(const std::string& journalPath) {
    std::vector<std::string> lines;
    std::ifstream file(PathBeside(journalPath), std::ios::binary);
    if (!file) return lines;
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    std::size_t start = 0;
    for (std::size_t end = all.find('\n'); end != std::string::npos;
         start = end + 1, end = all.find('\n', start))
        if (end > start) lines.push_back(all.substr(start, end - start));
    return lines;
}

namespace {

constexpr std::size_t kDateLength = 11;  // "2026-01-02 "

bool StartsWithDate(const std::string& line) {
    if (line.size() < kDateLength) return false;
    for (std::size_t i = 0; i < kDateLength; ++i) {
        const char c = line[i];
        const bool wanted = i == 4 || i == 7 ? c == '-'
                            : i == 10        ? c == ' '
                                             : std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!wanted) return false;
    }
    return true;
}

}  // namespace

std::string Dated(const std::string& line, std::int64_t when) {
    const auto time = static_cast<std::time_t>(when);
    std::tm local{};
    char date[16] = {};
    if (localtime_r(&time, &local) == nullptr ||
        std::strftime(date, sizeof date, "%Y-%m-%d ", &local) != kDateLength)
        return line;
    return date + line;
}

std::string Undated(const std::string& line) {
    return StartsWithDate(line) ? line.substr(kDateLength) : line;
}

void RemoveBeside(const std::string& journalPath) {
    if (!journalPath.empty()) unlink(PathBeside(journalPath).c_str());
}

}  // namespace alarm_journal
