#include "alarmjournal.h"

#include <fcntl.h>
#include <unistd.h>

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

void RemoveBeside(const std::string& journalPath) {
    if (!journalPath.empty()) unlink(PathBeside(journalPath).c_str());
}

}  // namespace alarm_journal
