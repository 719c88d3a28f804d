// `klv7306 archive` on the faults of an unattended run: wrong arguments, a
// port that is no port, daylight-saving changes, channels the line protocol
// does not carry, and output that cannot be written or is cut short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "archivefile.h"
#include "archivelines.h"
#include "simulator.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace fs = std::filesystem;

namespace {

// Records 0..count-1 a second apart, channel 1 carrying the record number.
std::vector<sim::ArchiveRecord> Numbered(int count) {
    std::vector<sim::ArchiveRecord> records;
    for (int r = 0; r < count; ++r)
        records.push_back(Record(
            {static_cast<std::int8_t>(r % 60), static_cast<std::int8_t>(r / 60), 10, 1, 26, 1}, 1,
            static_cast<float>(r)));
    return records;
}

std::unique_ptr<sim::Simulator> StartSimulator(sim::Options options) {
    auto s = std::make_unique<sim::Simulator>(std::move(options));
    std::string error;
    EXPECT_TRUE(s->Start(&error)) << error;
    return s;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The tool with standard output where the test wants it (a pipe it reads,
// /dev/full, a file) and standard error in a file, optionally under a
// file-size limit.
class SpawnedTool {
public:
    SpawnedTool(const std::vector<std::string>& args, int out, rlim_t fileLimit = RLIM_INFINITY) {
        // Everything the child needs is made before the fork: the simulator's
        // thread may hold the allocator's lock at that moment.
        std::vector<char*> argv{const_cast<char*>(KLV7306_TOOL)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const rlimit limit{fileLimit, RLIM_INFINITY};
        pid_ = fork();
        if (pid_ != 0) return;
        const int in = open("/dev/null", O_RDONLY);
        const int err = open(".tool.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        execv(KLV7306_TOOL, argv.data());
        _exit(127);
    }
    ~SpawnedTool() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    void Signal(int number) const { kill(pid_, number); }
    // The exit code, or 128 + the signal that ended it.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    static std::string Err() { return ReadText(".tool.err"); }

private:
    pid_t pid_ = -1;
};

class ArchiveCommandTest : public ::testing::Test {
protected:
    TempWorkDir dir;
    ScopedTimeZone tz{"UTC"};
};

TEST_F(ArchiveCommandTest, RangeAndZoneArgumentsAreCheckedBeforeThePort) {
    struct Case {
        std::vector<std::string> extra;
        int exitCode;  // 1: taken, then /dev/null is refused as a port
    };
    const Case cases[] = {
        {{"--first", "10", "--last", "5"}, 2},
        {{"--first", "151"}, 2},  // above the default last
        {{"--tz", "3"}, 2},
        {{"--tz", "Foo9"}, 2},
        {{"--tz", "CET-1CEST"}, 2},  // a POSIX rule, no zone name
        {{"--tz", "UTC+15"}, 2},
        {{"--tz", "UTC+03:60"}, 2},
        {{"--tz", "UTC+3:00:00"}, 2},
        {{"--tz", "Europe"}, 2},  // a folder of the zone database
        {{"--tz", "../../../etc/passwd"}, 2},
        {{"--tz", "Europe/Moscow"}, 1},
        {{"--tz", "UTC"}, 1},
        {{"--tz", "UTC+03:00"}, 1},
        {{"--tz", "UTC-3"}, 1},
        {{"--first", "5", "--last", "5"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"archive", "--port", "/dev/null", "--format", "influx"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        SCOPED_TRACE(c.extra.at(1));
        const ToolResult tool = RunTool(args);
        EXPECT_EQ(tool.exitCode, c.exitCode) << tool.err;
        if (c.exitCode == 1) {
            EXPECT_NE(tool.err.find("E! /dev/null is not a serial port"), std::string::npos)
                << tool.err;
        }
    }
}

// The records of one run come in time order: a record that steps back into
// the autumn hour the clock passes twice is its second pass; a time the
// clock skips in spring is told once a run; a fixed offset reads an
// instrument whose clock keeps standard time all year.
TEST_F(ArchiveCommandTest, ArchiveTimesAroundDaylightSavingChanges) {
    struct Case {
        const char* name;
        const char* zone;
        std::vector<std::array<std::int8_t, 6>> stamps;  // t0..t5
        std::vector<std::int64_t> epochs;
        int gapWarnings;
    };
    // 01:59:59, 02:15, 02:45, 03:00 on the night the clock moves from 02:00 to 03:00.
    const std::vector<std::array<std::int8_t, 6>> springNight = {
        {59, 59, 1, 29, 26, 3}, {0, 15, 2, 29, 26, 3}, {0, 45, 2, 29, 26, 3}, {0, 0, 3, 29, 26, 3}};
    const Case cases[] = {
        {"autumn, both passes",
         "Europe/Berlin",
         {{59, 59, 1, 25, 26, 10},
          {0, 30, 2, 25, 26, 10},
          {59, 59, 2, 25, 26, 10},
          {0, 0, 2, 25, 26, 10},  // the clock was put back
          {0, 30, 2, 25, 26, 10},
          {0, 0, 3, 25, 26, 10}},
         {1792886399, 1792888200, 1792889999, 1792890000, 1792891800, 1792893600},
         0},
        {"spring gap",
         "Europe/Berlin",
         springNight,
         {1774745999, 1774746900, 1774748700, 1774746000},
         1},
        {"fixed offset",
         "UTC+01:00",
         springNight,
         {1774745999, 1774746900, 1774748700, 1774749600},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Options options;
        for (const auto& stamp : c.stamps) options.archive.push_back(Record(stamp, 1, 1.0f));
        auto simulator = StartSimulator(options);
        const ToolResult tool = RunTool({"archive", "--port", simulator->DevicePath(), "--last",
                                         std::to_string(c.stamps.size() - 1), "--format", "influx",
                                         "--tz", c.zone, "--fast"});
        ASSERT_EQ(tool.exitCode, 0) << tool.err;
        std::vector<std::int64_t> epochs;
        for (const std::string& line : Lines(tool.out))
            epochs.push_back(std::stoll(line.substr(line.rfind(' ') + 1)) / 1'000'000'000);
        EXPECT_EQ(epochs, c.epochs);
        const std::regex warning(
            "W! record 1: 2026-03-29 02:15:00 is a time the clock skips in "
            "Europe/Berlin.*--tz UTC\\+01:00\n");
        int warnings = 0;
        for (const std::string& line : Lines(tool.err)) warnings += line.starts_with("W! ");
        EXPECT_EQ(warnings, c.gapWarnings) << tool.err;
        if (c.gapWarnings > 0) {
            EXPECT_TRUE(std::regex_search(tool.err, warning)) << tool.err;
        }
    }
}

// The line protocol carries channels 1..10 with a value; the spreadsheet
// file keeps every record as the archive reader writes it.
TEST_F(ArchiveCommandTest, ChannelsBeyondTenAndMissingValuesGiveNoLines) {
    const std::array<std::int8_t, 6> stamp = {0, 0, 12, 1, 26, 1};
    sim::Options options;
    options.archive = {Record(stamp, 11, 5.0f),    Record(stamp, 12, 6.0f),
                       Record(stamp, 1, -1000.0f), Record(stamp, 2, -1500.0f),
                       Record(stamp, 3, 20.5f),    Record(stamp, 10, 4999.0f)};
    auto simulator = StartSimulator(options);
    const ToolResult tool = RunTool({"archive", "--port", simulator->DevicePath(), "--last", "5",
                                     "--format", "influx", "--name", "k", "--out", "kept.csv"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_EQ(tool.out,
              "klv7306,channel=3,device=k temperature=20.5 1767268800000000000\n"
              "klv7306,channel=10,device=k temperature=4999 1767268800000000000\n");
    EXPECT_EQ(ReadText("kept.csv").substr(ArchiveFile::Header(ArchiveDevice::Klv7306).size()),
              "\n6;12:0:0;1.1.26;-1000,0000;-1500,0000;20,5000;;;;;;;4999,0000;5,0000;6,0000;");

    // The 7306-8 record: a channel at -1000 or below, or NaN, has no line.
    std::uint8_t eight[41] = {0, 6, 0, 0, 0, 12, 1, 26, 1};
    const std::uint8_t values[8][4] = {
        {0x41, 0x20, 0, 0},    {0xC4, 0x7A, 0, 0}, {0xC4, 0xFA, 0, 0}, {0x7F, 0xC0, 0, 0},
        {0xC4, 0x79, 0xC0, 0}, {0, 0, 0, 0},       {0, 0, 0, 0},       {0, 0, 0, 0}};
    for (int k = 0; k < 8; ++k) std::copy(values[k], values[k] + 4, eight + 9 + 4 * k);
    std::string channels;
    for (const std::string& line :
         Lines(ArchiveLines(ArchiveDevice::Klv7306_8, "k").Lines(eight, sizeof eight)))
        channels += line.substr(line.find("channel=") + 8, 1);
    EXPECT_EQ(channels, "15678");  // 10, -1000, -2000, NaN, -999, 0, 0, 0
}

// A write that fails ends the run as a failure that names what was lost and
// the record to read on from; the file keeps whole lines only.
TEST_F(ArchiveCommandTest, FailedWritesEndTheRunWithTheRecordToReadOnFrom) {
    struct Case {
        const char* name;
        enum { ClosedPipe, FullDevice, FileLimit } target;
        std::string told;  // in standard error
        bool influxWithFile = false;
    };
    const Case cases[] = {
        {"influx | head -1", Case::ClosedPipe, "E! standard output: Broken pipe; "},
        {"influx > /dev/full", Case::FullDevice, "E! standard output: No space left on device; 0"},
        {"influx --out > /dev/full", Case::FullDevice, "E! standard output: No space left", true},
        {"file past ulimit -f", Case::FileLimit, "Ошибка записи в файл out.csv: File too large"},
    };
    const std::string header = ArchiveFile::Header(ArchiveDevice::Klv7306);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Options options;
        options.archive = Numbered(40);
        auto simulator = StartSimulator(options);
        // The pipe case at the tick pace, so the reader goes away mid-run.
        std::vector<std::string> args = {"archive", "--port", simulator->DevicePath(), "--last",
                                         "39"};
        if (c.target != Case::ClosedPipe) args.push_back("--fast");
        if (c.target == Case::FileLimit) {
            args.insert(args.end(), {"--out", "out.csv"});
        } else {
            args.insert(args.end(), {"--format", "influx"});
        }
        if (c.influxWithFile) args.insert(args.end(), {"--out", "kept.csv"});
        int ends[2] = {-1, -1};
        int out = -1;
        if (c.target == Case::ClosedPipe) {
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);  // the tool holds no reading end
            out = ends[1];
        } else {
            out = open(c.target == Case::FullDevice ? "/dev/full" : "/dev/null", O_WRONLY);
        }
        // The limit lets the header and many lines in, and cuts one short; it
        // is above what standard error's file takes.
        SpawnedTool tool(args, out,
                         c.target == Case::FileLimit ? header.size() + 1000 : RLIM_INFINITY);
        close(out);
        if (c.target == Case::ClosedPipe) {
            char byte = 0;
            while (read(ends[0], &byte, 1) == 1 && byte != '\n') {
            }
            close(ends[0]);  // as head does after its line
        }
        EXPECT_EQ(tool.Wait(), 1);
        const std::string err = SpawnedTool::Err();
        EXPECT_NE(err.find(c.told), std::string::npos) << err;
        EXPECT_EQ(err.find("завершено"), std::string::npos) << err;
        std::smatch resume;
        ASSERT_TRUE(std::regex_search(err, resume, std::regex("read on with --first ([0-9]+)\n")))
            << err;
        const int from = std::stoi(resume[1]);
        if (c.target == Case::FullDevice) {
            EXPECT_EQ(from, 0);
        }
        if (c.influxWithFile) {  // the record read is in the file all the same
            EXPECT_EQ(ReadText("kept.csv"), header + "\n1;10:0:0;1.1.26;0,0000;;;;;;;;;;;;");
        }
        if (c.target == Case::FileLimit) {
            // Whole lines of records 0..from-1, each line written as the next record came.
            const std::string file = ReadText("out.csv");
            ASSERT_GT(from, 0);
            ASSERT_EQ(file.substr(0, header.size()), header);
            const std::vector<std::string> lines = Lines(file.substr(header.size() + 1));
            ASSERT_EQ(static_cast<int>(lines.size()), from) << file;
            EXPECT_EQ(lines.back(), std::to_string(from + 1) + ";10:0:" + std::to_string(from - 1) +
                                        ";1.1.26;" + std::to_string(from - 1) + ",0000;;;;;;;;;;;;")
                << file;
        }
    }
}

// Ctrl+C with the lines on standard output and no file: the count of lines
// that went out and the record to read on from, not a scratch file that is
// gone at exit.
TEST_F(ArchiveCommandTest, InterruptedLineProtocolRunSaysWhereToReadOn) {
    sim::Options options;
    options.archive = Numbered(200);
    auto simulator = StartSimulator(options);
    const int out = open("lines.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    SpawnedTool tool(
        {"archive", "--port", simulator->DevicePath(), "--last", "199", "--format", "influx"}, out);
    close(out);
    // Bounded wait for a few records at the 100 ms pace of the run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Lines(ReadText("lines.out")).size() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(), 1);

    const std::size_t sent = Lines(ReadText("lines.out")).size();
    ASSERT_GE(sent, 3u);
    // One line per record from record 0: the next record is the count sent.
    EXPECT_EQ(SpawnedTool::Err(), "W! Interrupted; " + std::to_string(sent) +
                                      " lines written to standard output; read on with --first " +
                                      std::to_string(sent) + "\n");
}

}  // namespace
