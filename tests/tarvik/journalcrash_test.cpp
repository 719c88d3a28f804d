// A program killed without warning in the middle of a run on the simulator:
// its journal gives back every sample it had stored.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "comport.h"
#include "journalrestore.h"
#include "measuringsession.h"
#include "simulator.h"
#include "testsupport.h"

namespace {

// The child: a measuring session with its journal, ticking as fast as the
// instrument answers, telling the parent through the pipe each sample it
// has stored.
[[noreturn]] void RunUntilKilled(const std::string& device, const std::string& journalPath,
                                 int report) {
    RecordingNotice notice;
    ProgramState program;
    CComPort port;
    MeasuringSession session(program, port, notice);
    std::string error;
    if (!session.StartJournalAt(journalPath, &error)) _exit(2);
    session.onSampleStored = [&](int slot) {
        const int stored = slot + 1;
        if (write(report, &stored, sizeof stored) != sizeof stored) _exit(3);
    };
    if (!session.Start(device, "9600")) _exit(4);
    for (;;)
        if (!session.Tick()) _exit(5);
}

TEST(JournalCrashTest, AKilledRunLeavesEverySampleItStored) {
    TempWorkDir dir;
    sim::Options options;
    sim::Readings readings;
    readings[0] = 21.5f;
    readings[9] = 18.25f;
    options.readings = {readings};
    sim::Simulator instrument(options);
    std::string error;
    ASSERT_TRUE(instrument.Start(&error)) << error;
    const std::string journalPath = (dir.Path() / "killed.journal").string();

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        RunUntilKilled(instrument.DevicePath(), journalPath, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    int reported = 0;
    while (reported < 6 && read(pipeEnds[0], &reported, sizeof reported) == sizeof reported) {
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeEnds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << WEXITSTATUS(status);
    ASSERT_GE(reported, 6);

    std::optional<UnfinishedJournal> found = UnfinishedJournal::Take(journalPath, &error);
    ASSERT_TRUE(found) << error;  // the lock went with the process
    CTarvikDoc doc;
    const std::optional<journal_format::Summary> restored =
        found->RestoreInto(doc, nullptr, &error);
    ASSERT_TRUE(restored) << error;
    const journal_format::Summary& summary = *restored;
    EXPECT_GE(summary.samples, reported);
    EXPECT_EQ(summary.dropped, 0);
    for (int i = 0; i < summary.samples; ++i) {
        ASSERT_EQ(doc.Temperatures(0)[i], 21.5) << i;
        ASSERT_EQ(doc.Temperatures(9)[i], 18.25) << i;
        ASSERT_EQ(doc.Temperatures(1)[i], CTarvikDoc::kNoValue) << i;
        ASSERT_NE(doc.TimeStamps()[i], 0) << i;
    }
}

}  // namespace
