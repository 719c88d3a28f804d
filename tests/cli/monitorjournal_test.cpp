// The monitor's journal under faults: an interrupted run's journal taken up
// by an unattended run, a journal write that fails mid-run, and the marks of
// every log line in the line-protocol mode.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "capturejournal.h"
#include "instrumentresponder.h"
#include "measurementfile.h"
#include "monitorrig.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kDayBefore = 1797292800;  // 2026-12-15 00:00:00 UTC

// What a run killed outright leaves: its journal, no lock, no files.
void LeaveJournal(const std::string& path, int samples) {
    FakeClock clock(kDayBefore);
    CaptureJournal journal(clock);
    std::string error;
    ASSERT_TRUE(journal.CreateAt(path, &error)) << error;
    CTarvikDoc doc;
    CTarvikDoc::ChannelValues values{};
    for (int i = 0; i < samples; ++i) {
        values[0] = 20.0 + i;
        doc.StoreTemperatures(i, 0x001, values);
        doc.SetTimeStamp(i, kDayBefore + 3600 + i);
        journal.AppendSample(doc, i, 0x001);
        doc.AdvanceSampleCount();
    }
    journal.Keep();
}

int SamplesIn(const std::string& path) {
    CTarvikDoc doc;
    FakeClock clock(0);
    return measurement_file::Open(path, doc, clock).ok ? doc.SampleCount() : -1;
}

bool EveryLineMarked(const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        if (!(line.starts_with("E! ") || line.starts_with("W! ") || line.starts_with("I! ")))
            return false;
    return true;
}

class MonitorJournal : public ::testing::Test {
protected:
    TempWorkDir dir;
    ScopedTimeZone tz{"UTC"};
};

TEST_F(MonitorJournal, AnUnattendedRunSavesAnInterruptedRunsJournalFirst) {
    LeaveJournal("day.kr.journal", 3);
    WriteFileBytes("day-2026-12-15.kr", {'o', 'l', 'd'});  // never replaced

    MonitorRig rig({"--rotate", "--kr", "day.kr", "--csv", "day.csv", "--format", "influx"});
    rig.line.responder = InstrumentResponder({});
    ASSERT_TRUE(rig.Begin()) << rig.err.Text();
    EXPECT_EQ(ReadFileBytes("day-2026-12-15.kr"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(SamplesIn("day-2026-12-15-2.kr"), 3);
    EXPECT_TRUE(fs::exists("day-2026-12-15-2.csv"));
    const std::string log = rig.err.Text();
    EXPECT_NE(log.find("I! Journal day.kr.journal of an interrupted run: 3 samples"),
              std::string::npos)
        << log;
    EXPECT_TRUE(EveryLineMarked(rig.err.Lines())) << log;

    // The run goes on with a journal of its own, deleted at a clean end.
    ASSERT_TRUE(rig.RunSamples(2));
    EXPECT_EQ(rig.session->Finish(), 0) << rig.err.Text();
    EXPECT_EQ(SamplesIn("day-2026-12-16.kr"), 2);
    rig.session.reset();
    EXPECT_FALSE(fs::exists("day.kr.journal"));
}

// Where taking the journal up would lose or mix samples, the start is refused
// and the journal left as it is.
TEST_F(MonitorJournal, AJournalThatCannotBeTakenUpRefusesTheStart) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void()> leave;
        const char* said;
    };
    std::optional<CaptureJournal> living;
    const Case cases[] = {
        {"held by a living run",
         {"--rotate", "--format", "influx"},
         [&] {
             std::string error;
             living.emplace();
             ASSERT_TRUE(living->CreateAt("j.journal", &error)) << error;
         },
         "используется"},
        {"not a journal",
         {"--format", "influx"},
         [] {
             WriteFileBytes("j.journal", {'K', 'R', 0, 0});
         },
         "not a capture journal"},
        {"attended run: its own files would replace the saved ones",
         {},
         [] { LeaveJournal("j.journal", 2); },
         "klv7306 recover j.journal"},
        {"the files cannot be written",
         {"--format", "influx", "--kr", "no/such/folder/day.kr"},
         [] { LeaveJournal("j.journal", 2); },
         "is kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.leave();
        const auto before = ReadFileBytes("j.journal");
        std::vector<std::string> args = {"--journal", "j.journal"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (args.back() != "no/such/folder/day.kr") args.insert(args.end(), {"--kr", "day.kr"});
        MonitorRig rig(args);
        EXPECT_FALSE(rig.Begin());
        EXPECT_NE(rig.err.Text().find(c.said), std::string::npos) << rig.err.Text();
        if (rig.options.format == cli::OutputFormat::Influx) {
            EXPECT_TRUE(EveryLineMarked(rig.err.Lines())) << rig.err.Text();
        }
        EXPECT_EQ(ReadFileBytes("j.journal"), before);
        EXPECT_EQ(rig.line.opens, 0);
        living.reset();
        fs::remove("j.journal");
    }
}

// A full disk under the journal: said once when it happens, and at the end
// with what the journal holds; the run and its files go on.
class JournalWriteFails : public MonitorJournal {
protected:
    void TearDown() override {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    // Files may not grow past their size now (a write past it fails).
    void FillTheDisk(const std::string& path) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = saved_;
        full.rlim_cur = static_cast<rlim_t>(fs::file_size(path));
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    }
    void EmptyTheDisk() { setrlimit(RLIMIT_FSIZE, &saved_); }

    rlimit saved_{};
};

TEST_F(JournalWriteFails, SaidOnceAsItHappensAndAgainAtTheEnd) {
    MonitorRig rig({"--kr", "x.kr", "--format", "influx"});
    rig.line.responder = InstrumentResponder({});
    ASSERT_TRUE(rig.Begin());
    ASSERT_TRUE(rig.RunSamples(2));
    FillTheDisk("x.kr.journal");
    ASSERT_TRUE(rig.RunSamples(3));
    EmptyTheDisk();
    const std::string during = rig.err.Text();
    EXPECT_EQ(CountOf(during, "E! Journal write failed: x.kr.journal: "), 1u) << during;
    EXPECT_NE(during.find("it holds the store's first 2 samples, to 2026-12-16 00:00:0"),
              std::string::npos)
        << during;

    // The next day's rotation saves what the stopped journal held: it goes,
    // so no later start takes its samples up again.
    rig.clock.now += 86400;
    ASSERT_TRUE(rig.RunSamples(1));
    EXPECT_FALSE(fs::exists("x.kr.journal"));

    EXPECT_EQ(rig.session->Finish(), 0);
    const std::string end = rig.err.Text().substr(during.size());
    EXPECT_NE(end.find("E! Journal stopped: x.kr.journal: "), std::string::npos) << end;
    EXPECT_NE(end.find("first 2 samples"), std::string::npos) << end;
    EXPECT_TRUE(EveryLineMarked(rig.err.Lines())) << rig.err.Text();
    EXPECT_EQ(SamplesIn("x-2026-12-16.kr"), 5);  // the files hold them all
    EXPECT_EQ(SamplesIn("x-2026-12-17.kr"), 1);
}

// Every line of a run that ends with its files failing carries a mark too.
TEST_F(MonitorJournal, FailedFilesAreMarkedLinesAndTheJournalStays) {
    MonitorRig rig({"--kr", "no/such/folder/x.kr", "--journal", "j.journal", "--format", "influx",
                    "--rotate"});
    rig.line.responder = InstrumentResponder({});
    ASSERT_TRUE(rig.Begin());
    ASSERT_TRUE(rig.RunSamples(2));
    EXPECT_EQ(rig.session->Finish(), 1);
    const std::string log = rig.err.Text();
    EXPECT_NE(log.find("E! The samples stay in the journal j.journal"), std::string::npos) << log;
    EXPECT_TRUE(EveryLineMarked(rig.err.Lines())) << log;
    EXPECT_TRUE(fs::exists("j.journal"));
}

}  // namespace

namespace {

// A text of several lines (the journal's recovery hint) is marked on each.
TEST(LogMarks, EveryLineOfATextIsMarked) {
    MemoryFile err;
    ConsoleLog log(err.File());
    log.UseTelegrafMarks(true);
    log.Error("Journal j: File exists\n  klv7306 recover j\nthen delete it");
    log.Warning("");
    EXPECT_EQ(err.Text(),
              "E! Journal j: File exists\nE!   klv7306 recover j\nE! then delete it\nW! \n");
}

}  // namespace
