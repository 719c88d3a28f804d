#include "archiverun.h"

#include <gtest/gtest.h>

#include "archivefile.h"
#include "global.h"
#include "simulatedport.h"

namespace {

namespace text = pelmara_text;
namespace fs = std::filesystem;

const std::array<std::int8_t, 6> kA = {30, 5, 14, 12, 11, 7};
const std::array<std::int8_t, 6> kB = {31, 5, 14, 12, 11, 7};

ArchiveSettings Range(int first, int last, ArchiveDevice device = ArchiveDevice::Klv7306) {
    ArchiveSettings settings;
    settings.firstRecord = first;
    settings.lastRecord = last;
    settings.device = device;
    settings.fileName = "out.csv";
    return settings;
}

// Ticks until the run ends (at most `limit` ticks); the number of ticks.
int TickToEnd(ArchiveRun& run, int limit = 400) {
    int ticks = 0;
    while (run.Busy() && ticks < limit) {
        run.Tick();
        ++ticks;
    }
    return ticks;
}

// Records 0..count-1, one a second from kA, channel 1 carrying the number.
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

// The run under test attached to the simulator as COM1, in a fresh
// working folder.
class ArchiveRunTest : public ::testing::Test {
protected:
    void Attach(sim::Options options) {
        port_ = std::make_unique<SimulatedPort>(std::move(options));
        ASSERT_TRUE(port_->Started()) << port_->Error();
    }
    SimulatedPort& Port() { return *port_; }

    std::unique_ptr<SimulatedPort> port_;  // first, so it outlives the run's open port
    RecordingNotice notice;
    ArchiveRun run{notice};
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
    EXPECT_EQ(theGlobal.linkBytes[0], 1);
    EXPECT_EQ(theGlobal.linkBytes[1], 1);
    int replies = 0;
    for (const std::string& line : Port().Log()) {
        if (line.rfind("reply FF", 0) != 0) continue;
        ++replies;
        EXPECT_EQ(line.substr(0, 17), "reply FF FF 01 01");
    }
    EXPECT_GE(replies, 151);
    // Each record asked for once, in order (the one after the last may or
    // may not have reached the simulator before the port closed).
    const std::vector<int> requested = RequestedRecords(Port());
    ASSERT_GE(requested.size(), 151u);
    for (int r = 0; r < 151; ++r) EXPECT_EQ(requested[static_cast<std::size_t>(r)], r);
}

TEST_F(ArchiveRunTest, WritesTheGroupStillPendingWhenTheRunEnds) {
    sim::Options options;
    options.archive = {Record(kA, 1, 23.45671f), Record(kA, 13, 5.0f), Record(kA, 3, -1.25f),
                       Record(kB, 0, 7.0f)};
    ASSERT_NO_FATAL_FAILURE(Attach(options));
    ASSERT_TRUE(run.Start(Range(0, 3)));
    TickToEnd(run);

    EXPECT_EQ(run.Status(), text::kFinished);
    EXPECT_EQ(run.LinesWritten(), 2);
    // Channels 13 and 0 join their groups without a value; B's line carries
    // the record counter as it stands at the end (last + 1).
    EXPECT_EQ(FileText("out.csv"), Header() +
                                       "\n4;14:5:30;12.7.11;23,4567;;-1,2500;;;;;;;;;;"
                                       "\n4;14:5:31;12.7.11;;;;;;;;;;;;;");
}

TEST_F(ArchiveRunTest, EightChannelModelWritesALinePerRecord) {
    sim::Options options;
    options.device = sim::DeviceType::Klv7306_8;
    sim::ArchiveRecord first;
    first.time = kA;
    first.values = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, -8.5f};
    sim::ArchiveRecord second = first;
    second.values[0] = 10.0f;  // same stamp: still a line of its own
    options.archive = {first, second};
    ASSERT_NO_FATAL_FAILURE(Attach(options));
    ASSERT_TRUE(run.Start(Range(0, 1, ArchiveDevice::Klv7306_8)));
    TickToEnd(run);

    EXPECT_EQ(run.Status(), text::kFinished);
    const std::string values = ";2,5000;3,5000;4,5000;5,5000;6,5000;7,5000;-8,5000;";
    EXPECT_EQ(FileText("out.csv"), ArchiveFile::Header(ArchiveDevice::Klv7306_8) +
                                       "\n1;14:5:30;12.7.11;1,5000" + values +
                                       "\n2;14:5:30;12.7.11;10,0000" + values);
}

TEST_F(ArchiveRunTest, SingleRecordAbove65535IsAskedByItsLow16BitsAndFillsTheBar) {
    sim::Options options;
    options.archive = {Record(kA, 1, 1.0f), Record(kB, 2, 2.0f)};
    ASSERT_NO_FATAL_FAILURE(Attach(options));
    ASSERT_TRUE(run.Start(Range(65537, 65537)));

    run.Tick();  // asks for the record
    run.Tick();  // takes its reply
    EXPECT_TRUE(run.Busy());
    EXPECT_EQ(run.Progress(), 100);
    run.Tick();  // the run ends on the tick after the reply
    EXPECT_FALSE(run.Busy());
    EXPECT_EQ(run.Status(), text::kFinished);
    ASSERT_FALSE(RequestedRecords(Port()).empty());
    EXPECT_EQ(RequestedRecords(Port()).front(), 1);
    EXPECT_EQ(FileText("out.csv"), Header() + "\n65538;14:5:31;12.7.11;;2,0000;;;;;;;;;;;");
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

TEST_F(ArchiveRunTest, FailedExchangeAsksForTheSameRecordAgain) {
    sim::Options options;
    options.archive = OneRecordPerStamp(8);
    options.badChecksumEvery = 3;
    ASSERT_NO_FATAL_FAILURE(Attach(options));
    ASSERT_TRUE(run.Start(Range(0, 7)));
    TickToEnd(run);

    EXPECT_EQ(run.Status(), text::kFinished);
    std::vector<int> requested = RequestedRecords(Port());
    requested.resize(11);  // the request after the last may not have arrived
    EXPECT_EQ(requested, (std::vector<int>{0, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7}));
    std::string expected = Header();
    for (int r = 0; r < 8; ++r)
        expected += "\n" + std::to_string(r == 7 ? 8 : r + 2) + ";10:0:" + std::to_string(r) +
                    ";1.1.1;" + std::to_string(r) + ",0000;;;;;;;;;;;;";
    EXPECT_EQ(FileText("out.csv"), expected);
}

TEST_F(ArchiveRunTest, LateReplyIsTakenForTheCurrentRecord) {
    // Each reply comes after the 650 ms the read waits, so it is read by a
    // later tick, after the same record has been asked for again.
    sim::Options options;
    options.archive = OneRecordPerStamp(3);
    options.delayMs = 900;
    ASSERT_NO_FATAL_FAILURE(Attach(options));
    ASSERT_TRUE(run.Start(Range(0, 2)));
    TickToEnd(run, 30);

    EXPECT_EQ(run.Status(), text::kFinished);
    EXPECT_EQ(run.RepliesAccepted(), 3);
    // Record 0 was asked for twice; its second answer stood for record 1,
    // the answer for record 1 stood for record 2, and record 2 never came.
    EXPECT_EQ(FileText("out.csv"), Header() +
                                       "\n3;10:0:0;1.1.1;0,0000;;;;;;;;;;;;"
                                       "\n3;10:0:1;1.1.1;1,0000;;;;;;;;;;;;");
}

// The line of record r of OneRecordPerStamp, written when the record
// counter stood at `counter`.
std::string RecordLine(int r, int counter) {
    return "\n" + std::to_string(counter) + ";10:0:" + std::to_string(r) + ";1.1.1;" +
           std::to_string(r) + ",0000;;;;;;;;;;;;";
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
    // Records 0..2 were written as their successors arrived; whether the
    // group of record 3, still pending, is written at this end is open.
    const std::string written = Header() + RecordLine(0, 2) + RecordLine(1, 3) + RecordLine(2, 4);
    const std::string file = FileText("out.csv");
    EXPECT_EQ(fileBeforeEnd, written);
    EXPECT_TRUE(file == written || file == written + RecordLine(3, 4)) << file;
}

TEST_F(ArchiveRunTest, SplitReplyIsTakenAndGarbageInFrontIsAskedForAgain) {
    struct Case {
        const char* name;
        int splitGapMs;
        int garbageEvery;
        std::vector<int> requested;  // before the run ends
        int replies;
        const char* status;
        std::string file;
    };
    const std::string all3 = Header() + RecordLine(0, 2) + RecordLine(1, 3) + RecordLine(2, 3);
    const Case cases[] = {
        {"split with a 30 ms gap", 30, 0, {0, 1, 2}, 3, text::kFinished, all3},
        {"every reply after junk", 0, 1, std::vector<int>(10, 0), 0, text::kLinkError, Header()},
        {"every second reply after junk", 0, 2, {0, 1, 1, 2, 2}, 3, text::kFinished, all3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Options options;
        options.archive = OneRecordPerStamp(3);
        options.splitGapMs = c.splitGapMs;
        options.garbageEvery = c.garbageEvery;
        SimulatedPort port(options);
        ASSERT_TRUE(port.Started()) << port.Error();
        RecordingNotice caseNotice;
        ArchiveRun caseRun(caseNotice);
        ASSERT_TRUE(caseRun.Start(Range(0, 2)));
        TickToEnd(caseRun, 30);

        EXPECT_EQ(caseRun.Status(), c.status);
        EXPECT_EQ(caseRun.RepliesAccepted(), c.replies);
        std::vector<int> requested = RequestedRecords(port);
        // After the last record the run may close the port before the
        // request for the next one reaches the simulator.
        if (requested.size() == c.requested.size() + 1 && caseRun.Status() == text::kFinished)
            requested.pop_back();
        EXPECT_EQ(requested, c.requested);
        EXPECT_EQ(FileText("out.csv"), c.file);
    }
}

TEST_F(ArchiveRunTest, ShortPayloadIsNoValidReply) {
    sim::Options options;  // ten-channel replies: 18 bytes, short of a 7306-8 record
    options.archive = OneRecordPerStamp(2);
    ASSERT_NO_FATAL_FAILURE(Attach(options));
    ASSERT_TRUE(run.Start(Range(0, 1, ArchiveDevice::Klv7306_8)));
    EXPECT_EQ(TickToEnd(run), 12);

    EXPECT_EQ(run.RepliesAccepted(), 0);
    EXPECT_EQ(Port().Sim().RepliesSent(), 10);
    EXPECT_EQ(run.Status(), text::kLinkError);
    EXPECT_EQ(FileText("out.csv"), ArchiveFile::Header(ArchiveDevice::Klv7306_8));
}

TEST_F(ArchiveRunTest, StartRefusalsInTheirOrder) {
    ASSERT_NO_FATAL_FAILURE(Attach(sim::Options{}));

    // A port choice that cannot be saved stops Start with the reason.
    fs::create_directory("ComPort.ini");
    EXPECT_FALSE(run.Start(Range(0, 1)));
    ASSERT_EQ(notice.texts.size(), 1u);
    EXPECT_EQ(notice.texts[0].rfind(std::string(text::kCannotWriteSettings) + "ComPort.ini: ", 0),
              0u);
    EXPECT_FALSE(fs::exists("out.csv"));
    fs::remove("ComPort.ini");
    notice.texts.clear();

    // First above last: the port choice is saved all the same.
    ArchiveSettings settings = Range(5, 4);
    settings.portIndex = 3;
    settings.speedIndex = 10;
    EXPECT_FALSE(run.Start(settings));
    EXPECT_EQ(notice.texts, (std::vector<std::string>{text::kFirstAboveLast}));
    int portIndex = -1, speedIndex = -1;
    CIniFile().ReadComFile(&portIndex, &speedIndex);
    EXPECT_EQ(portIndex, 3);
    EXPECT_EQ(speedIndex, 10);
    EXPECT_FALSE(fs::exists("out.csv"));

    // A port given by path is not remembered; one that cannot open says so.
    fs::remove("ComPort.ini");
    notice.texts.clear();
    settings = Range(0, 1);
    settings.portName = (Port().Folder() / "no-such-tty").string();
    EXPECT_FALSE(run.Start(settings));
    EXPECT_EQ(run.Status(), text::kPortError);
    EXPECT_EQ(notice.texts,
              (std::vector<std::string>{"Ошибка при обращении к " + settings.portName}));
    EXPECT_FALSE(fs::exists("ComPort.ini"));

    // No file name, then a file that cannot be made: refused, port closed.
    notice.texts.clear();
    settings = Range(0, 1);
    settings.fileName.clear();
    EXPECT_FALSE(run.Start(settings));
    settings.fileName = "missing/out.csv";
    EXPECT_FALSE(run.Start(settings));
    EXPECT_EQ(notice.texts,
              (std::vector<std::string>{text::kNoFileName,
                                        std::string(text::kCannotCreateFile) +
                                            "missing/out.csv: No such file or directory"}));
    EXPECT_FALSE(run.Busy());
    EXPECT_TRUE(run.Start(Range(0, 1)));  // the port was free again
}

TEST_F(ArchiveRunTest, StartDuringARunOnlyAsksToWait) {
    sim::Options options;
    options.archive = OneRecordPerStamp(5);
    ASSERT_NO_FATAL_FAILURE(Attach(options));
    ASSERT_TRUE(run.Start(Range(0, 4)));
    run.Tick();
    run.Tick();
    const std::string fileBefore = FileText("out.csv");

    EXPECT_FALSE(run.Start(Range(3, 3)));
    EXPECT_EQ(notice.texts, (std::vector<std::string>{text::kWaitForRun}));
    EXPECT_TRUE(run.Busy());
    EXPECT_EQ(run.NextRecord(), 1);
    EXPECT_EQ(FileText("out.csv"), fileBefore);
    TickToEnd(run);
    EXPECT_EQ(run.RepliesAccepted(), 5);
    EXPECT_EQ(run.Status(), text::kFinished);
}

TEST_F(ArchiveRunTest, PortGivenByDevicePathLeavesComPortIniAlone) {
    sim::Options options;
    options.archive = OneRecordPerStamp(1);
    ASSERT_NO_FATAL_FAILURE(Attach(options));
    ArchiveSettings settings = Range(0, 0);
    settings.portName = Port().Sim().DevicePath();
    ASSERT_TRUE(run.Start(settings));
    TickToEnd(run);
    EXPECT_EQ(run.Status(), text::kFinished);
    EXPECT_EQ(run.LinesWritten(), 1);
    EXPECT_FALSE(fs::exists("ComPort.ini"));
}

TEST_F(ArchiveRunTest, LineThatCannotBeAppendedEndsTheRunWithOneNotice) {
    sim::Options options;
    options.archive = OneRecordPerStamp(8);
    ASSERT_NO_FATAL_FAILURE(Attach(options));
    ASSERT_TRUE(run.Start(Range(0, 7)));
    while (run.Busy() && run.LinesWritten() < 1) run.Tick();
    fs::remove("out.csv");  // taken away under the run
    TickToEnd(run);

    EXPECT_FALSE(run.Busy());
    EXPECT_LT(run.RepliesAccepted(), 8);
    EXPECT_EQ(run.Status(), text::kWriteStopped);
    EXPECT_EQ(notice.texts, (std::vector<std::string>{std::string(text::kCannotWriteFile) +
                                                      "out.csv: No such file or directory"}));
    EXPECT_FALSE(fs::exists("out.csv"));  // not made again by the append
    EXPECT_TRUE(run.Start(Range(0, 0)));  // the port was closed
}

}  // namespace
