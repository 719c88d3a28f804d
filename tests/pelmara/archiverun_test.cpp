#include "archiverun.h"

#include <gtest/gtest.h>

#include "archivefile.h"
#include "archivehelpers.h"
#include "fakeserialline.h"
#include "framescanner.h"
#include "instrumentresponder.h"
#include "kro7306.h"

namespace {

namespace text = pelmara_text;
namespace fs = std::filesystem;

// The record numbers the run asked for, in order.
std::vector<int> RequestedRecords(const FakeSerialLine& line) {
    std::vector<int> numbers;
    sim::FrameScanner scanner;
    for (const FakeSerialLine::Bytes& bytes : line.writes)
        scanner.Append(bytes.data(), bytes.size());
    while (const auto frame = scanner.Next())
        if (frame->payload.size() >= 4)
            numbers.push_back(frame->payload[2] << 8 | frame->payload[3]);
    return numbers;
}

// The archive request of the reader for one record.
FakeSerialLine::Bytes ArchiveRequest(std::uint16_t record) {
    Kro7306 kro;
    kro.SetLinkBytes(1, 1);
    std::uint8_t frame[16];
    const std::uint8_t length = kro.RequestArchiveRecords(frame, ArchiveRun::kAddress, record, 1);
    return {frame, frame + length};
}

// What the scripted instrument does wrong, counted over its replies.
struct Faults {
    int badChecksumEvery = 0;  // every k-th reply has a wrong payload sum
    int garbageEvery = 0;      // every k-th reply comes behind junk bytes
    bool oneReadLate = false;  // each reply is read by the read after the one it was due to
};

// The run under test on a scripted line answering as the instrument would,
// in a fresh working folder.
class ArchiveRunTest : public ::testing::Test {
protected:
    void Attach(const sim::Options& options, Faults faults = {}) {
        auto answer = InstrumentResponder(options);
        line.responder = [this, answer, faults](const FakeSerialLine::Bytes& request) {
            FakeSerialLine::Bytes reply = answer(request);
            if (!reply.empty()) {
                ++repliesSent;
                if (faults.badChecksumEvery > 0 && repliesSent % faults.badChecksumEvery == 0)
                    reply[reply.size() - 2] ^= 0xFF;
                if (faults.garbageEvery > 0 && repliesSent % faults.garbageEvery == 0)
                    reply.insert(reply.begin(), {0x55, 0xAA});
            }
            if (faults.oneReadLate) std::swap(reply, lateReply_);
            return reply;
        };
    }

    TempWorkDir work;
    RecordingNotice notice;
    FakeSerialLine line;
    ArchiveRun run{line, notice};
    int repliesSent = 0;

private:
    FakeSerialLine::Bytes lateReply_;
};

TEST_F(ArchiveRunTest, WritesTheGroupStillPendingWhenTheRunEnds) {
    sim::Options options;
    options.archive = {Record(kStampA, 1, 23.45671f), Record(kStampA, 13, 5.0f),
                       Record(kStampA, 3, -1.25f), Record(kStampB, 0, 7.0f)};
    Attach(options);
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
    first.time = kStampA;
    first.values = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, -8.5f};
    sim::ArchiveRecord second = first;
    second.values[0] = 10.0f;  // same stamp: still a line of its own
    options.archive = {first, second};
    Attach(options);
    ASSERT_TRUE(run.Start(Range(0, 1, ArchiveDevice::Klv7306_8)));
    TickToEnd(run);

    EXPECT_EQ(run.Status(), text::kFinished);
    EXPECT_EQ(run.Outcome(), ArchiveOutcome::Finished);
    // The archive reader sends both link bytes as 1.
    ASSERT_FALSE(line.writes.empty());
    for (const FakeSerialLine::Bytes& request : line.writes) {
        ASSERT_GE(request.size(), 4u);
        EXPECT_EQ(request[2], 1);
        EXPECT_EQ(request[3], 1);
    }
    const std::string values = ";2,5000;3,5000;4,5000;5,5000;6,5000;7,5000;-8,5000;";
    EXPECT_EQ(FileText("out.csv"), ArchiveFile::Header(ArchiveDevice::Klv7306_8) +
                                       "\n1;14:5:30;12.7.11;1,5000" + values +
                                       "\n2;14:5:30;12.7.11;10,0000" + values);
}

TEST_F(ArchiveRunTest, SingleRecordAbove65535IsAskedByItsLow16BitsAndFillsTheBar) {
    sim::Options options;
    options.archive = {Record(kStampA, 1, 1.0f), Record(kStampB, 2, 2.0f)};
    Attach(options);
    ASSERT_TRUE(run.Start(Range(65537, 65537)));

    run.Tick();  // asks for the record
    run.Tick();  // takes its reply
    EXPECT_TRUE(run.Busy());
    EXPECT_EQ(run.Progress(), 100);
    run.Tick();  // the run ends on the tick after the reply
    EXPECT_FALSE(run.Busy());
    EXPECT_EQ(run.Status(), text::kFinished);
    ASSERT_FALSE(RequestedRecords(line).empty());
    EXPECT_EQ(RequestedRecords(line).front(), 1);
    EXPECT_EQ(FileText("out.csv"), Header() + "\n65538;14:5:31;12.7.11;;2,0000;;;;;;;;;;;");
}

TEST_F(ArchiveRunTest, FailedExchangeAsksForTheSameRecordAgain) {
    sim::Options options;
    options.archive = OneRecordPerStamp(8);
    Attach(options, {.badChecksumEvery = 3});
    ASSERT_TRUE(run.Start(Range(0, 7)));
    TickToEnd(run);

    EXPECT_EQ(run.Status(), text::kFinished);
    // The record after the last is asked for before the run sees it is done.
    EXPECT_EQ(RequestedRecords(line), (std::vector<int>{0, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7, 8}));
    std::string expected = Header();
    for (int r = 0; r < 8; ++r)
        expected += "\n" + std::to_string(r == 7 ? 8 : r + 2) + ";10:0:" + std::to_string(r) +
                    ";1.1.1;" + std::to_string(r) + ",0000;;;;;;;;;;;;";
    EXPECT_EQ(FileText("out.csv"), expected);
}

TEST_F(ArchiveRunTest, LateReplyIsTakenForTheCurrentRecord) {
    // Each reply comes after the read that waited for it, so it is read by
    // the next tick, after the same record has been asked for again.
    sim::Options options;
    options.archive = OneRecordPerStamp(3);
    Attach(options, {.oneReadLate = true});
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

TEST_F(ArchiveRunTest, LineErrorMidRunEndsWithLinkErrorAndKeepsTheLinesWritten) {
    sim::Options options;
    options.archive = OneRecordPerStamp(8);
    Attach(options);
    ASSERT_TRUE(run.Start(Range(0, 7)));
    while (run.Busy() && run.RepliesAccepted() < 4) run.Tick();
    line.FailLine();  // a frame or parity error: nothing moves until the port is reopened
    const int ticks = TickToEnd(run, 30);

    EXPECT_EQ(ticks, 12);  // eleven failed exchanges and the tick that ends the run
    EXPECT_EQ(run.Outcome(), ArchiveOutcome::LinkError);
    EXPECT_EQ(notice.texts, (std::vector<std::string>{text::kLinkError}));
    EXPECT_FALSE(line.IsOpen());
    // Record 3's group was still open; the end writes it, counter as at a
    // normal end.
    EXPECT_EQ(FileText("out.csv"),
              Header() + RecordLine(0, 2) + RecordLine(1, 3) + RecordLine(2, 4) + RecordLine(3, 4));
}

TEST_F(ArchiveRunTest, ARunEndingEarlyKeepsEveryRecordItAccepted) {
    for (const ArchiveDevice device : {ArchiveDevice::Klv7306, ArchiveDevice::Klv7306_8}) {
        for (int k = 1; k <= 4; ++k) {
            for (const bool interrupted : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << (device == ArchiveDevice::Klv7306 ? "7306" : "7306-8") << ", " << k
                             << " replies, " << (interrupted ? "interrupted" : "line lost"));
                TempWorkDir caseWork;
                RecordingNotice caseNotice;
                FakeSerialLine caseLine;
                ArchiveRun caseRun(caseLine, caseNotice);
                sim::Options options;
                if (device == ArchiveDevice::Klv7306_8) options.device = sim::DeviceType::Klv7306_8;
                options.archive = OneRecordPerStamp(8);
                caseLine.responder = InstrumentResponder(options);
                ASSERT_TRUE(caseRun.Start(Range(0, 7, device)));
                while (caseRun.Busy() && caseRun.RepliesAccepted() < k) caseRun.Tick();
                if (interrupted) {
                    caseRun.Interrupt();
                } else {
                    caseLine.FailLine();
                    TickToEnd(caseRun, 30);
                }
                EXPECT_FALSE(caseRun.Busy());
                EXPECT_EQ(caseRun.Outcome(),
                          interrupted ? ArchiveOutcome::Interrupted : ArchiveOutcome::LinkError);
                EXPECT_EQ(caseRun.LinesWritten(), k);
                const std::string file = FileText("out.csv");
                if (device == ArchiveDevice::Klv7306) {
                    // Each group written as the next one opened; the last at the end.
                    std::string expected = Header();
                    for (int r = 0; r < k; ++r) expected += RecordLine(r, std::min(r + 2, k));
                    EXPECT_EQ(file, expected);
                } else {  // a line per record: its counter and time, then the eight values
                    for (int r = 0; r < k; ++r)
                        EXPECT_NE(file.find("\n" + std::to_string(r + 1) +
                                            ";10:0:" + std::to_string(r) + ";1.1.1;"),
                                  std::string::npos)
                            << file;
                }
            }
        }
    }
}

TEST_F(ArchiveRunTest, ReplyBehindJunkIsAskedForAgain) {
    struct Case {
        const char* name;
        int garbageEvery;
        std::vector<int> requested;
        int replies;
        ArchiveOutcome outcome;
        std::string file;
    };
    const std::string all3 = Header() + RecordLine(0, 2) + RecordLine(1, 3) + RecordLine(2, 3);
    const Case cases[] = {
        {"every reply", 1, std::vector<int>(10, 0), 0, ArchiveOutcome::LinkError, Header()},
        {"every second reply", 2, {0, 1, 1, 2, 2, 3}, 3, ArchiveOutcome::Finished, all3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkDir caseWork;
        RecordingNotice caseNotice;
        FakeSerialLine caseLine;
        ArchiveRun caseRun(caseLine, caseNotice);
        sim::Options options;
        options.archive = OneRecordPerStamp(3);
        auto answer = InstrumentResponder(options);
        int replies = 0;
        caseLine.responder = [&](const FakeSerialLine::Bytes& request) {
            FakeSerialLine::Bytes reply = answer(request);
            if (!reply.empty() && ++replies % c.garbageEvery == 0)
                reply.insert(reply.begin(), {0x55, 0xAA});
            return reply;
        };
        ASSERT_TRUE(caseRun.Start(Range(0, 2)));
        TickToEnd(caseRun, 30);

        EXPECT_EQ(caseRun.Outcome(), c.outcome);
        EXPECT_EQ(caseRun.RepliesAccepted(), c.replies);
        EXPECT_EQ(RequestedRecords(caseLine), c.requested);
        EXPECT_EQ(FileText("out.csv"), c.file);
    }
}

TEST_F(ArchiveRunTest, ShortPayloadIsNoValidReply) {
    sim::Options options;  // ten-channel replies: 18 bytes, short of a 7306-8 record
    options.archive = OneRecordPerStamp(2);
    Attach(options);
    ASSERT_TRUE(run.Start(Range(0, 1, ArchiveDevice::Klv7306_8)));
    EXPECT_EQ(TickToEnd(run), 12);

    EXPECT_EQ(run.RepliesAccepted(), 0);
    EXPECT_EQ(repliesSent, 10);
    EXPECT_EQ(run.Status(), text::kLinkError);
    EXPECT_EQ(FileText("out.csv"), ArchiveFile::Header(ArchiveDevice::Klv7306_8));
}

TEST_F(ArchiveRunTest, StartRefusalsInTheirOrder) {
    Attach(sim::Options{});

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
    settings.portName = "/dev/no-such-tty";
    line.failOpen = true;
    EXPECT_FALSE(run.Start(settings));
    line.failOpen = false;
    EXPECT_EQ(run.Status(), text::kPortError);
    EXPECT_EQ(run.Outcome(), ArchiveOutcome::PortError);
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
    EXPECT_EQ(run.Outcome(), ArchiveOutcome::Refused);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_TRUE(run.Start(Range(0, 1)));
}

TEST_F(ArchiveRunTest, StartDuringARunOnlyAsksToWait) {
    sim::Options options;
    options.archive = OneRecordPerStamp(5);
    Attach(options);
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
    Attach(options);
    ArchiveSettings settings = Range(0, 0);
    settings.portName = "/dev/ttyUSB3";
    settings.speedIndex = 10;
    ASSERT_TRUE(run.Start(settings));
    EXPECT_EQ(line.openedName, "/dev/ttyUSB3");
    EXPECT_EQ(line.openedSpeed, "115200");
    TickToEnd(run);
    EXPECT_EQ(run.Status(), text::kFinished);
    EXPECT_EQ(run.LinesWritten(), 1);
    EXPECT_FALSE(fs::exists("ComPort.ini"));
}

TEST_F(ArchiveRunTest, LineThatCannotBeAppendedEndsTheRunWithOneNotice) {
    sim::Options options;
    options.archive = OneRecordPerStamp(8);
    Attach(options);
    ASSERT_TRUE(run.Start(Range(0, 7)));
    while (run.Busy() && run.LinesWritten() < 1) run.Tick();
    fs::remove("out.csv");  // taken away under the run
    TickToEnd(run);

    EXPECT_FALSE(run.Busy());
    EXPECT_LT(run.RepliesAccepted(), 8);
    EXPECT_EQ(run.Status(), text::kWriteStopped);
    EXPECT_EQ(run.Outcome(), ArchiveOutcome::WriteError);
    EXPECT_EQ(notice.texts, (std::vector<std::string>{std::string(text::kCannotWriteFile) +
                                                      "out.csv: No such file or directory"}));
    EXPECT_FALSE(fs::exists("out.csv"));  // not made again by the append
    EXPECT_FALSE(line.IsOpen());
    // Record 0's line made it; record 1's group is where a later run reads on.
    EXPECT_EQ(run.FileResumeRecord(), 1);
}

// What waits on the line when a run begins answers an earlier session's
// request (the one a run before sent after its last record): at either pace
// it must not stand for the first record.
TEST_F(ArchiveRunTest, AnEarlierSessionsReplyIsNoAnswerToTheFirstRequest) {
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast pace" : "tick pace");
        TempWorkDir caseWork;
        RecordingNotice caseNotice;
        FakeSerialLine caseLine;
        ArchiveRun caseRun(caseLine, caseNotice);
        sim::Options options;
        options.archive = OneRecordPerStamp(8);
        const auto answer = InstrumentResponder(options);
        caseLine.responder = answer;
        ArchiveSettings settings = Range(0, 2);
        settings.wholeFrameReads = fast;
        ASSERT_TRUE(caseRun.Start(settings));
        caseLine.QueueStale(answer(ArchiveRequest(7)));  // arriving just after the open
        TickToEnd(caseRun, 30);

        EXPECT_EQ(caseRun.Outcome(), ArchiveOutcome::Finished);
        EXPECT_EQ(RequestedRecords(caseLine), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(FileText("out.csv"),
                  Header() + RecordLine(0, 2) + RecordLine(1, 3) + RecordLine(2, 3));
    }
}

}  // namespace
