// The klv7306 tool when its files go wrong: paths that name one file, inputs
// that are no regular files, closed standard descriptors, a file-size
// limit, damaged and foreign journals, numbers as the user types them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capturejournal.h"
#include "commandline.h"
#include "journalformat.h"
#include "measurementfile.h"
#include "simulator.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kStart = 1767333930;

struct Outcome {
    int exitCode = -1;  // 128 + the signal that ended it
    std::string err;
};

// The tool with the descriptors in closed shut, and with a file-size limit
// when sizeLimit is not 0. An alarm ends a tool that blocks, so a test
// fails instead of hanging.
Outcome RunWith(const std::vector<std::string>& args, const std::vector<int>& closed = {},
                rlim_t sizeLimit = 0) {
    const fs::path errPath = fs::current_path() / ".faults.err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (int fd : {in, out, err}) close(fd);
        for (int fd : closed) close(fd);
        if (sizeLimit != 0) {
            const rlimit limit{sizeLimit, sizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        alarm(20);
        std::vector<char*> argv{const_cast<char*>(KLV7306_TOOL)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KLV7306_TOOL, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (fs::exists(errPath)) outcome.err = ReadText(errPath);
    return outcome;
}

std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& a : args) text += a + " ";
    return text;
}

// A journal left by a run that was killed: count samples, channel k at
// base + k, one a second from kStart.
Bytes LeaveJournal(const std::string& path, int count, double base) {
    FakeClock clock(kStart);
    CTarvikDoc doc;
    auto journal = std::make_unique<CaptureJournal>(clock);
    std::string error;
    EXPECT_TRUE(journal->CreateAt(path, &error)) << error;
    for (int slot = 0; slot < count; ++slot) {
        CTarvikDoc::ChannelValues values{};
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            values[static_cast<std::size_t>(k)] = base + k;
        doc.StoreTemperatures(slot, 0x3FF, values);
        doc.SetTimeStamp(slot, static_cast<std::int32_t>(kStart + slot));
        journal->AppendSample(doc, slot, 0x3FF);
        doc.AdvanceSampleCount();
    }
    journal->Keep();
    journal.reset();
    return ReadFileBytes(path);
}

class FileFaultsTest : public ::testing::Test {
protected:
    FileFaultsTest() {
        doc.SetTimeStamp(0, static_cast<std::int32_t>(kStart));
        doc.Temperatures(0)[0] = 21.5;
        doc.SetSampleCount(1);
        EXPECT_TRUE(measurement_file::Save("in.kr", doc, 0x3FF).ok);
    }

    TempWorkDir dir;
    ScopedTimeZone tz{"UTC"};
    CTarvikDoc doc;
};

TEST_F(FileFaultsTest, TwoPathsOfOneCommandNamingOneFileAreRefused) {
    const Bytes input = ReadFileBytes("in.kr");
    const Bytes journal = LeaveJournal("j.journal", 2, 5);
    fs::create_directory("sub");
    fs::create_symlink("in.kr", "link.kr");
    fs::create_hard_link("in.kr", "hard.kr");
    fs::create_symlink("j.journal", "jlink");
    fs::create_symlink("later.csv", "dangling.kr");  // its target not made yet

    const std::vector<std::vector<std::string>> cases = {
        {"convert", "in.kr", "in.kr"},
        {"convert", "in.kr", "sub/../in.kr"},
        {"convert", "in.kr", (dir.Path() / "in.kr").string()},
        {"convert", "in.kr", "link.kr"},
        {"convert", "hard.kr", "in.kr"},
        {"recover", "j.journal", "--kr", "j.journal"},
        {"recover", "j.journal", "--csv", "jlink"},
        {"recover", "j.journal", "--kr", "new.out", "--csv", "new.out"},
        {"recover", "j.journal", "--kr", "dangling.kr", "--csv", "later.csv"},
        {"monitor", "--port", "/nonexistent/tty", "--kr", "f.kr", "--journal", "f.kr"},
        {"monitor", "--port", "/nonexistent/tty", "--kr", "s", "--csv", "s"},
        {"monitor", "--port", "/nonexistent/tty", "--csv", "x.csv", "--journal", "sub/../x.csv"},
        // The journal by default: day.kr.journal, which --csv names too.
        {"monitor", "--port", "/nonexistent/tty", "--kr", "day.kr", "--csv", "day.kr.journal"},
        {"monitor", "--port", "/nonexistent/tty", "--kr", "in.kr", "--journal", "hard.kr"},
    };
    for (const auto& args : cases) {
        const Outcome tool = RunWith(args);
        EXPECT_EQ(tool.exitCode, 2) << Joined(args) << tool.err;
        EXPECT_NE(tool.err.find("name the same file"), std::string::npos) << tool.err;
    }
    EXPECT_EQ(ReadFileBytes("in.kr"), input);
    EXPECT_EQ(ReadFileBytes("j.journal"), journal);
    for (const char* made : {"new.out", "later.csv", "s", "f.kr", "x.csv", "day.kr"})
        EXPECT_FALSE(fs::exists(made)) << made;

    // Different files still go.
    EXPECT_EQ(RunWith({"convert", "link.kr", "out.csv"}).exitCode, 0);
    EXPECT_EQ(RunWith({"recover", "jlink", "--kr", "r.kr", "--csv", "r.csv"}).exitCode, 0);
}

// A FIFO would block the open until a writer comes, /dev/zero never ends:
// only a regular file is read, and the refusal comes at once.
TEST_F(FileFaultsTest, InputsThatAreNoRegularFilesAreRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"recover", "/dev/zero", "--kr", "a.kr"}, "/dev/zero: not a regular file"},
        {{"recover", "fifo", "--kr", "a.kr"}, "fifo: not a regular file"},
        {{"convert", "fifo", "out.csv"}, "fifo: Ошибка файла"},
        {{"convert", "/dev/zero", "out.csv"}, "/dev/zero: Ошибка файла"},
        // Outputs too: the archive is refused before the port is tried.
        {{"archive", "--port", "/nonexistent/tty", "--out", "fifo"}, "fifo: not a regular file"},
        {{"archive", "--port", "/nonexistent/tty", "--out", "/dev/null"},
         "/dev/null: not a regular file"},
    };
    for (const Case& c : cases) {
        const Outcome tool = RunWith(c.args);
        EXPECT_EQ(tool.exitCode, 1) << Joined(c.args);
        EXPECT_NE(tool.err.find(c.says), std::string::npos) << tool.err;
    }
    EXPECT_FALSE(fs::exists("a.kr"));
    EXPECT_FALSE(fs::exists("out.csv"));
}

TEST_F(FileFaultsTest, RecoverNamesTheVersionOfANewerJournalAndDropsDamagedRows) {
    Bytes bytes = LeaveJournal("newer.journal", 2, 5);
    bytes[4] = 2;  // version 2, its header sum made whole again
    const std::uint32_t sum = journal_format::Checksum(bytes.data(), 12);
    std::memcpy(bytes.data() + 12, &sum, sizeof sum);
    WriteFileBytes("newer.journal", bytes);
    Outcome tool = RunWith({"recover", "newer.journal", "--kr", "n.kr"});
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_NE(tool.err.find("newer.journal: a capture journal of version 2; this program reads "
                            "version 1"),
              std::string::npos)
        << tool.err;
    EXPECT_FALSE(fs::exists("n.kr"));

    // Three samples, the second one's record damaged: two rows, both real.
    bytes = LeaveJournal("damaged.journal", 3, 10);
    bytes[journal_format::kHeaderSize + journal_format::kRecordSize + 40] ^= 1;
    WriteFileBytes("damaged.journal", bytes);
    tool = RunWith({"recover", "damaged.journal", "--csv", "d.csv"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_NE(tool.err.find("2 samples, 1 damaged records dropped"), std::string::npos) << tool.err;
    const std::string csv = ReadText("d.csv");
    EXPECT_NE(csv.find("\n1; 2. 1.26;06:05:30 ;10,0000;"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\n2; 2. 1.26;06:05:32 ;10,0000;"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("\n3;"), std::string::npos) << csv;
}

// A journal holding a sample in the store's last slot (kept by an earlier
// version of the run): one more than a file takes, so it goes on in NAME-2.
TEST_F(FileFaultsTest, RecoverPutsTheSamplesPastOneFileInTheNext) {
    LeaveJournal("full.journal", CTarvikDoc::kSlots, 10);
    const Outcome tool =
        RunWith({"recover", "full.journal", "--kr", "full.kr", "--csv", "full.csv"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_NE(tool.err.find("full.journal: 86400 samples"), std::string::npos) << tool.err;
    for (const char* second : {"full-2.kr", "full-2.csv"})
        EXPECT_NE(tool.err.find(std::string("1 sample more than one file takes written to ") +
                                second + "\n"),
                  std::string::npos)
            << tool.err;
    FakeClock clock(kStart);
    CTarvikDoc read;
    ASSERT_TRUE(measurement_file::Open("full.kr", read, clock).ok);
    EXPECT_EQ(read.SampleCount(), CTarvikDoc::kLastSlot);
    EXPECT_EQ(read.TimeStamps()[CTarvikDoc::kLastSlot - 1], kStart + CTarvikDoc::kLastSlot - 1);
    ASSERT_TRUE(measurement_file::Open("full-2.kr", read, clock).ok);
    ASSERT_EQ(read.SampleCount(), 1);
    EXPECT_EQ(read.TimeStamps()[0], kStart + CTarvikDoc::kLastSlot);
    EXPECT_EQ(read.Temperatures(9)[0], 19.0);
    const std::string csv = ReadText("full-2.csv");
    EXPECT_NE(csv.find("\n1;"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("\n2;"), std::string::npos) << csv;
}

// Started with standard output or error closed, the tool must not write
// its lines into the journal that would otherwise get that number.
TEST_F(FileFaultsTest, ClosedStandardDescriptorsNeverLandInTheJournal) {
    for (const auto& closed : {std::vector<int>{1}, std::vector<int>{2}, std::vector<int>{1, 2}}) {
        SCOPED_TRACE("closed " + std::to_string(closed.front()) +
                     (closed.size() > 1 ? " and 2" : ""));
        sim::Simulator simulator({});
        std::string error;
        ASSERT_TRUE(simulator.Start(&error)) << error;
        fs::remove("kept.journal");
        // The files cannot be written, so the journal stays to be read.
        const Outcome run = RunWith({"monitor", "--port", simulator.DevicePath(), "--samples", "2",
                                     "--kr", "nowhere/m.kr", "--journal", "kept.journal"},
                                    closed);
        EXPECT_EQ(run.exitCode, 1);
        const Outcome recovered = RunWith({"recover", "kept.journal", "--kr", "m.kr"});
        ASSERT_EQ(recovered.exitCode, 0) << recovered.err;
        EXPECT_NE(recovered.err.find("kept.journal: 2 samples"), std::string::npos)
            << recovered.err;
    }
}

// Past the file-size limit a write fails like one on a full disk: a
// message naming the file, the old file kept, no temporary file left.
TEST_F(FileFaultsTest, AFileSizeLimitIsAnOrdinaryWriteFailure) {
    for (int i = 0; i < 2000; ++i) {
        doc.SetTimeStamp(i, static_cast<std::int32_t>(kStart + i));
        doc.Temperatures(3)[i] = i;
    }
    doc.SetSampleCount(2000);
    ASSERT_TRUE(measurement_file::Save("big.kr", doc, 0x3FF).ok);
    WriteFileBytes("out.csv", {'o', 'l', 'd'});

    const Outcome tool = RunWith({"convert", "big.kr", "out.csv"}, {}, 64 * 1024);
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_NE(tool.err.find("out.csv: " + std::generic_category().message(EFBIG)),
              std::string::npos)
        << tool.err;
    EXPECT_EQ(ReadText("out.csv"), "old");
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".out.csv"), std::string::npos)
            << entry.path();
}

TEST(CommandLineNumbersTest, AreReadAsDecimalsOnly) {
    struct Whole {
        const char* text;
        long value;  // -1: refused
    };
    for (const Whole& c : {Whole{"10", 10}, Whole{"010", 10}, Whole{"0", 0}, Whole{"86400", 86400},
                           Whole{"0x10", -1}, Whole{"0X1", -1}, Whole{"+5", -1}, Whole{" 5", -1},
                           Whole{"5 ", -1}, Whole{"1e3", -1}, Whole{"", -1}, Whole{"-", -1},
                           Whole{"86401", -1}, Whole{"99999999999999999999", -1}}) {
        if (c.value < 0) {
            EXPECT_THROW(cli::ParseInteger("--samples", c.text, 0, 86400), cli::UsageError)
                << c.text;
        } else {
            EXPECT_EQ(cli::ParseInteger("--samples", c.text, 0, 86400), c.value) << c.text;
        }
    }
    EXPECT_EQ(cli::ParseInteger("--first", "-0012", -20, 0), -12);

    struct Real {
        const char* text;
        double value;  // NaN: refused
    };
    const double refused = std::nan("");
    for (const Real& c :
         {Real{"0.7", 0.7}, Real{"1013", 1013}, Real{"007.5", 7.5}, Real{"1e3", refused},
          Real{"-2.5", -2.5}, Real{"0x1p3", refused}, Real{"0x10", refused}, Real{"inf", refused},
          Real{"nan", refused}, Real{"+1", refused}, Real{" 1", refused}, Real{"0,7", 0.7},
          Real{"-0,25", -0.25}, Real{".5", refused}, Real{"5.", refused}, Real{"0,7,1", refused},
          Real{"", refused}}) {
        if (std::isnan(c.value)) {
            EXPECT_THROW(cli::ParseNumber("--coef", c.text), cli::UsageError) << c.text;
        } else {
            EXPECT_EQ(cli::ParseNumber("--coef", c.text), c.value) << c.text;
        }
    }
}

}  // namespace
