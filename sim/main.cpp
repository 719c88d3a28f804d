// klv7306-sim: the instrument simulator as a program of its own.
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "maker.h"
#include "simtexts.h"
#include "simulator.h"
#include "standarddescriptors.h"

namespace {

struct CommandLine {
    sim::Options options;
    std::string valuesFile;
    std::string archiveFile;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

int Refuse(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n%s\n", sim::texts::kProgram, message.c_str(),
                 sim::texts::kTryHelp);
    return 2;
}

bool ParseWhole(const std::string& text, unsigned long max, int base, unsigned long* value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    *value = std::strtoul(text.c_str(), &end, base);
    return errno == 0 && *end == '\0' && *value <= max;
}

bool ParseMask(const std::string& text, std::uint16_t* mask) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned long value = 0;
    if (!ParseWhole(hex ? text.substr(2) : text, 0xFFFF, hex ? 16 : 10, &value)) return false;
    *mask = static_cast<std::uint16_t>(value);
    return true;
}

// Parses argv into *line; an empty result means success, else the complaint.
std::string Parse(int argc, char** argv, CommandLine* line) {
    sim::Options& o = line->options;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasValue = false;
        if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        const auto takeValue = [&]() {
            if (!hasValue && i + 1 < argc) {
                value = argv[++i];
                hasValue = true;
            }
            return hasValue;
        };
        const auto count = [&](int* target) -> std::string {
            if (!takeValue()) return name + " " + sim::texts::kMissingValue;
            unsigned long number = 0;
            if (!ParseWhole(value, 1000000, 10, &number)) return name + " " + sim::texts::kBadCount;
            *target = static_cast<int>(number);
            return {};
        };
        const bool flag = !hasValue;
        if (name == "--help" && flag) {
            line->help = true;
        } else if (name == "--version" && flag) {
            line->version = true;
        } else if (name == "--silent" && flag) {
            o.silent = true;
        } else if (name == "--pace-line" && flag) {
            o.paceLine = true;
        } else if (name == "--verbose" && flag) {
            line->verbose = true;
        } else if (name == "--link" || name == "--values" || name == "--archive") {
            if (!takeValue() || value.empty()) return name + " " + sim::texts::kMissingValue;
            (name == "--link"     ? o.link
             : name == "--values" ? line->valuesFile
                                  : line->archiveFile) = value;
        } else if (name == "--device") {
            if (!takeValue()) return name + " " + sim::texts::kMissingValue;
            if (value != "7306" && value != "7306-8") return name + " " + sim::texts::kBadDevice;
            o.device = value == "7306" ? sim::DeviceType::Klv7306 : sim::DeviceType::Klv7306_8;
        } else if (name == "--channels") {
            if (!takeValue()) return name + " " + sim::texts::kMissingValue;
            if (!ParseMask(value, &o.channels)) return name + " " + sim::texts::kBadMask;
        } else if (name == "--bad-checksum-every" || name == "--split-gap" || name == "--delay" ||
                   name == "--garbage-every" || name == "--hangup-after") {
            int* target = name == "--bad-checksum-every" ? &o.badChecksumEvery
                          : name == "--split-gap"        ? &o.splitGapMs
                          : name == "--delay"            ? &o.delayMs
                          : name == "--garbage-every"    ? &o.garbageEvery
                                                         : &o.hangupAfter;
            if (std::string complaint = count(target); !complaint.empty()) return complaint;
        } else {
            return std::string(sim::texts::kUnknownOption) + " " + argv[i];
        }
    }
    return {};
}

// A terminal or a pipe on standard input ends the program at end of file;
// /dev/null or a plain file (as under a demo script) is not watched.
bool ShouldWatchInput() {
    struct stat info {};
    if (fstat(STDIN_FILENO, &info) != 0) return false;
    return isatty(STDIN_FILENO) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
}

// Serves until SIGTERM, SIGINT or SIGHUP, or end of file on a watched input.
void WaitForEnd(int signals) {
    bool watchInput = ShouldWatchInput();
    while (true) {
        pollfd fds[2] = {{signals, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, watchInput ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents != 0) return;
        if (fds[1].revents == 0) continue;
        char chunk[256];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got == 0) return;
        // A background job's terminal refuses reads (SIGTTIN is ignored):
        // it can never bring end of file, so stop watching it.
        if (got < 0 && errno == EIO)
            watchInput = false;
        else if (got < 0 && errno != EINTR && errno != EAGAIN)
            return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    EnsureStandardDescriptors();
    CommandLine line;
    if (const std::string complaint = Parse(argc, argv, &line); !complaint.empty())
        return Refuse(complaint);
    if (line.help) {
        std::fputs(sim::texts::kUsage, stdout);
        return 0;
    }
    if (line.version) {
        std::printf("%s %s\n", sim::texts::kProgram, KLV_TOOLS_VERSION);
        return 0;
    }
    std::string error;
    if (!line.valuesFile.empty() &&
        !sim::LoadReadings(line.valuesFile, &line.options.readings, &error))
        return Refuse(error);
    if (!line.archiveFile.empty() &&
        !sim::LoadArchive(line.archiveFile, line.options.device, &line.options.archive, &error))
        return Refuse(error);
    if (line.verbose) {
        line.options.log = [](const std::string& text) {
            std::fprintf(stderr, "%s: %s\n", sim::texts::kProgram, text.c_str());
        };
    }

    // Blocked before the serving thread starts, so only signalfd sees them.
    sigset_t ending;
    sigemptyset(&ending);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, number);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    std::signal(SIGTTIN, SIG_IGN);
    const int signals = signalfd(-1, &ending, SFD_CLOEXEC);

    sim::Simulator simulator(std::move(line.options));
    if (signals < 0 || !simulator.Start(&error)) {
        std::fprintf(stderr, "%s: %s\n", sim::texts::kProgram,
                     signals < 0 ? std::strerror(errno) : error.c_str());
        return 1;
    }
    std::printf("%s\n", simulator.DevicePath().c_str());
    std::fflush(stdout);

    WaitForEnd(signals);
    simulator.Stop();  // removes the link it made
    close(signals);
    return 0;
}
