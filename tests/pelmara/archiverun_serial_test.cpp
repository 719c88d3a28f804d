#include <gtest/gtest.h>

#include <algorithm>

#include "archivefile.h"
#include "archivehelpers.h"
#include "archiverun.h"
#include "comport.h"
#include "simulatedport.h"

namespace {

namespace text = pelmara_text;
namespace fs = std::filesystem;

// The record numbers the simulator was asked for, in order.
std::vector<int> RequestedRecords(const SimulatedPort& port) {
    std::vector<int> numbers;
    for (const std::string& line : port.Log()) {
        unsigned op = 0, code = 0, high = 0, low = 0;
        if (std::sscanf(line.c_str(), "request %x %x %x %x", &op, &code, &high, &low) == 4)
            numbers.push_back(static_cast<int>(high << 8 | low));
    }
    return numbers;
}

// The run through the real port: the simulator linked as COM1 on a
// pseudo-terminal, in a fresh working folder.
class ArchiveRunTest : public ::testing::Test {
protected:
    void Attach(sim::Options options) {
        port_.reset();  // its working folder goes before the next one comes
        port_ = std::make_unique<SimulatedPort>(std::move(options));
        ASSERT_TRUE(port_->Started()) << port_->Error();
    }
    SimulatedPort& Port() { return *port_; }

    std::unique_ptr<SimulatedPort> port_;  // first, so it outlives the run's open port
    RecordingNotice notice;
    CComPort line;
    ArchiveRun run{line, notice};
};

TEST_F(ArchiveRunTest, ReadsTheDefaultRangeIntoTheFile) {
    sim::Options options;
    std::string error;
    ASSERT_TRUE(sim::LoadArchive(FixturePath("archive151.txt"), sim::DeviceType::Klv7306,
                                 &options.archive, &error))
        << error;
    ASSERT_NO_FATAL_FAILURE(Attach(options));

    ASSERT_TRUE(run.Start(ArchiveSettings{}));  // records 0..150 into Arhive.csv from COM1
    EXPECT_EQ(run.Status(), text::kReading);
    EXPECT_EQ(run.Progress(), 0);
    int ticks = 0;
    int halfway = -1;
    while (run.Busy() && ticks < 400) {
        run.Tick();
        ++ticks;
        if (run.NextRecord() == 75 && halfway < 0) halfway = run.Progress();
    }

    // One tick with nothing to read, one per reply, one that ends the run.
    EXPECT_EQ(ticks, 153);
    EXPECT_EQ(run.RepliesAccepted(), 151);
    EXPECT_EQ(halfway, 50);
    EXPECT_EQ(run.Progress(), 100);
    EXPECT_EQ(run.Status(), text::kFinished);
    EXPECT_TRUE(notice.texts.empty());
    EXPECT_EQ(ReadFileBytes("Arhive.csv"), ReadFileBytes(FixturePath("archive151.csv")));
    EXPECT_EQ(ReadFileBytes("ComPort.ini").size(), 82u);
    // Both link bytes are 1; the simulator echoes them in its replies.
    int replies = 0;
    for (const std::string& logLine : Port().Log()) {
        if (logLine.rfind("reply FF", 0) != 0) continue;
        ++replies;
        EXPECT_EQ(logLine.substr(0, 17), "reply FF FF 01 01");
    }
    EXPECT_GE(replies, 151);
    // Each record asked for once, in order (the one after the last may or
    // may not have reached the simulator before the port closed).
    const std::vector<int> requested = RequestedRecords(Port());
    ASSERT_GE(requested.size(), 151u);
    for (int r = 0; r < 151; ++r) EXPECT_EQ(requested[static_cast<std::size_t>(r)], r);
}

TEST_F(ArchiveRunTest, SilentInstrumentEndsTheRunOnTheTwelfthTick) {
    sim::Options options;
    options.silent = true;
    ASSERT_NO_FATAL_FAILURE(Attach(options));
    ASSERT_TRUE(run.Start(Range(0, 150)));

    for (int tick = 1; tick <= 11; ++tick) run.Tick();
    EXPECT_TRUE(run.Busy());
    EXPECT_EQ(run.FailureCount(), 11);
    EXPECT_TRUE(notice.texts.empty());
    run.Tick();
    EXPECT_FALSE(run.Busy());
    EXPECT_EQ(run.Status(), text::kLinkError);
    EXPECT_EQ(notice.texts, (std::vector<std::string>{text::kLinkError}));
    // The eleventh failing tick sends nothing; every request asked for record 0.
    EXPECT_EQ(RequestedRecords(Port()), std::vector<int>(10, 0));
    EXPECT_EQ(FileText("out.csv"), Header());
}

TEST_F(ArchiveRunTest, LineClosedMidRunEndsWithLinkErrorAndKeepsTheLinesWritten) {
    sim::Options options;
    options.archive = OneRecordPerStamp(8);
    options.hangupAfter = 4;  // records 0..3 answered, then the line drops
    ASSERT_NO_FATAL_FAILURE(Attach(options));
    ASSERT_TRUE(run.Start(Range(0, 7)));
    std::string fileBeforeEnd;
    int ticks = 0;
    while (run.Busy() && ticks < 30) {
        run.Tick();
        ++ticks;
        if (run.Busy()) fileBeforeEnd = FileText("out.csv");
    }

    EXPECT_TRUE(Port().Sim().LineDropped());
    // One tick with nothing to read, four replies, eleven failed exchanges,
    // and the tick that ends the run.
    EXPECT_EQ(ticks, 17);
    EXPECT_EQ(run.RepliesAccepted(), 4);
    EXPECT_EQ(run.Status(), text::kLinkError);
    EXPECT_EQ(notice.texts, (std::vector<std::string>{text::kLinkError}));
    // Records 0..2 were written as their successors arrived; the group of
    // record 3, still pending, is written by the end.
    const std::string written = Header() + RecordLine(0, 2) + RecordLine(1, 3) + RecordLine(2, 4);
    EXPECT_EQ(fileBeforeEnd, written);
    EXPECT_EQ(FileText("out.csv"), written + RecordLine(3, 4));
}

TEST_F(ArchiveRunTest, ReplySplitByAGapShorterThanTheByteTimeOutIsTakenWhole) {
    sim::Options options;
    options.archive = OneRecordPerStamp(3);
    options.splitGapMs = 30;
    ASSERT_NO_FATAL_FAILURE(Attach(options));
    ASSERT_TRUE(run.Start(Range(0, 2)));
    TickToEnd(run, 30);

    EXPECT_EQ(run.Status(), text::kFinished);
    EXPECT_EQ(run.RepliesAccepted(), 3);
    std::vector<int> requested = RequestedRecords(Port());
    // After the last record the run may close the port before the request
    // for the next one reaches the simulator.
    if (requested.size() == 4) requested.pop_back();
    EXPECT_EQ(requested, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(FileText("out.csv"),
              Header() + RecordLine(0, 2) + RecordLine(1, 3) + RecordLine(2, 3));
}

// Two runs in a row on an instrument that answers late: the answer to the
// request the first run sent after its last record arrives in the second
// run, which must not take it for its first record.
TEST_F(ArchiveRunTest, ASecondRunAtOnceReadsItsOwnRecords) {
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast pace" : "tick pace");
        sim::Options options;
        options.archive = OneRecordPerStamp(8);
        options.delayMs = 150;
        ASSERT_NO_FATAL_FAILURE(Attach(options));
        ArchiveSettings settings = Range(0, 2);
        settings.wholeFrameReads = fast;
        const std::string expected =
            Header() + RecordLine(0, 2) + RecordLine(1, 3) + RecordLine(2, 3);
        for (int runs = 1; runs <= 2; ++runs) {
            ASSERT_TRUE(run.Start(settings));
            TickToEnd(run, 40);
            EXPECT_EQ(run.Outcome(), ArchiveOutcome::Finished) << "run " << runs;
            EXPECT_EQ(FileText("out.csv"), expected) << "run " << runs;
        }
    }
}

// One junk byte pair in front of a reply must not cost the fast pace its
// frame sync: it reads the same file as the tick pace, damaged replies
// asked for again under the same rules.
TEST_F(ArchiveRunTest, FastPaceKeepsFrameSyncAfterJunkAndDamagedReplies) {
    struct Case {
        const char* name;
        int garbageEvery;
        int badChecksumEvery;
    };
    for (const Case& c : {Case{"junk", 3, 0}, Case{"bad sums", 0, 4}, Case{"both", 3, 4}}) {
        SCOPED_TRACE(c.name);
        std::string files[2];
        for (const bool fast : {false, true}) {
            sim::Options options;
            options.archive = OneRecordPerStamp(12);
            options.garbageEvery = c.garbageEvery;
            options.badChecksumEvery = c.badChecksumEvery;
            ASSERT_NO_FATAL_FAILURE(Attach(options));
            ArchiveSettings settings = Range(0, 11);
            settings.wholeFrameReads = fast;
            ASSERT_TRUE(run.Start(settings));
            TickToEnd(run, 60);
            EXPECT_EQ(run.Outcome(), ArchiveOutcome::Finished) << (fast ? "fast" : "tick");
            files[fast ? 1 : 0] = FileText("out.csv");
        }
        EXPECT_EQ(files[1], files[0]);
        EXPECT_EQ(std::count(files[1].begin(), files[1].end(), '\n'), 12);
    }
}

}  // namespace
