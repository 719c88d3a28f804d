// The --on-alarm command runner on its own: the order of waiting
// transitions, the time limit and what a command inherits. The clock is
// the test's; only the commands' own ends are waited for.
#include "alarmhook.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "instrumentresponder.h"
#include "monitorrig.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace {

// A log whose lines the test reads back.
class CaughtLog {
public:
    CaughtLog() : file_(std::tmpfile()), log(file_) { log.UseTelegrafMarks(true); }
    ~CaughtLog() { std::fclose(file_); }
    std::string Text() const {
        std::fflush(file_);
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* file_;

public:
    ConsoleLog log;
};

// Waits for a file a command makes once it runs.
bool WaitForFile(const char* path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(path);
}

// Polls until no command runs or waits; the commands end on their own.
bool PollUntilIdle(AlarmHook& hook) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (hook.Busy() && std::chrono::steady_clock::now() < deadline) {
        hook.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !hook.Busy();
}

class AlarmHookTest : public ::testing::Test {
protected:
    TempWorkDir dir;
    CaughtLog caught;
    AlarmHook::TimePoint clock{};
    void UseTestClock(AlarmHook& hook) {
        hook.now = [this] { return clock; };
    }
};

// Temperature and humidity both keep changing while the channel's command
// runs: the humidity transition, waiting longer, must not be passed over.
TEST_F(AlarmHookTest, TheTransitionWaitingLongestRunsFirst) {
    // The first command waits until the file "open" exists (a file, not a
    // FIFO: a gate a command reaches only after it is released must not hang).
    AlarmHook hook("until [ -e \"$GATE\" ]; do sleep 0.05; done; echo \"$WHAT\" >> calls",
                   caught.log);
    hook.Run(0, 0, {{"GATE", "open"}, {"WHAT", "t1"}}, "channel 1 temperature above");
    hook.Run(0, 1, {{"GATE", "/dev/null"}, {"WHAT", "h1"}}, "channel 1 humidity above");
    hook.Run(0, 0, {{"GATE", "/dev/null"}, {"WHAT", "t2"}}, "channel 1 temperature normal");
    EXPECT_EQ(CountOf(caught.Text(),
                      "W! The --on-alarm command for channel 1 humidity above waits: "
                      "the one for channel 1 temperature above still runs\n"),
              1u)
        << caught.Text();
    WriteFileBytes("open", {});
    ASSERT_TRUE(PollUntilIdle(hook));
    EXPECT_EQ(ReadText("calls"), "t1\nh1\nt2\n");
}

TEST_F(AlarmHookTest, ACommandPastItsTimeLimitIsStoppedAndTheNextOneRuns) {
    struct Case {
        const char* what;
        const char* command;
        bool needsKill;
    };
    const Case cases[] = {
        {"ends on SIGTERM", "touch started; sleep 30", false},
        {"ignores SIGTERM, and so does what it started", "trap '' TERM; touch started; sleep 30",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaughtLog log;
        AlarmHook hook(std::string("[ \"$KLV_STATE\" = normal ] && exit; ") + c.command, log.log,
                       AlarmHook::Seconds(2.5));
        UseTestClock(hook);
        hook.Run(2, 0, {}, "channel 3 temperature above");
        hook.Run(2, 0, {{"KLV_STATE", "normal"}}, "channel 3 temperature normal");
        ASSERT_TRUE(WaitForFile("started"));  // its signals set as it wants them
        std::filesystem::remove("started");
        clock += std::chrono::milliseconds(2400);
        hook.Poll();
        EXPECT_EQ(log.Text().find("SIGTERM"), std::string::npos);
        clock += std::chrono::milliseconds(100);
        hook.Poll();
        EXPECT_EQ(CountOf(log.Text(),
                          "E! The --on-alarm command for channel 3 temperature above "
                          "ran longer than 2.5 s: sent SIGTERM\n"),
                  1u)
            << log.Text();
        if (c.needsKill) {
            clock += std::chrono::milliseconds(4900);
            hook.Poll();
            EXPECT_TRUE(hook.Busy());
            clock += std::chrono::milliseconds(100);
            hook.Poll();
            EXPECT_EQ(CountOf(log.Text(),
                              "E! The --on-alarm command for channel 3 temperature above "
                              "did not end 5 s after SIGTERM: sent SIGKILL\n"),
                      1u)
                << log.Text();
        }
        ASSERT_TRUE(PollUntilIdle(hook)) << log.Text();  // the waiting one ran and ended
        EXPECT_EQ(CountOf(log.Text(),
                          "was ended by signal " + std::to_string(c.needsKill ? SIGKILL : SIGTERM)),
                  1u)
            << log.Text();
        EXPECT_EQ(log.Text().find("channel 3 temperature normal ended"), std::string::npos);
    }
}

// The run ends while commands still run: each gets the rest of its time
// limit, is then stopped as the limit does, and the wait is logged once;
// none is left running behind the tool.
TEST_F(AlarmHookTest, TheEndOfTheRunSeesEveryCommandEnd) {
    struct Case {
        const char* what;
        const char* command;
        std::chrono::seconds clockStep;  // per look at the commands
        std::string ending;              // in the log: the command was reaped
    };
    const Case cases[] = {
        // Released once the wait has begun; the test's clock stands still.
        {"ends within its limit", "touch started; until [ -e open ]; do sleep 0.05; done; exit 3",
         std::chrono::seconds(0), "ended with status 3"},
        {"ignores SIGTERM", "trap '' TERM; touch started; sleep 30", std::chrono::seconds(1),
         "was ended by signal " + std::to_string(SIGKILL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaughtLog log;
        AlarmHook hook(c.command, log.log, AlarmHook::Seconds(2.5));
        UseTestClock(hook);
        hook.pause = [&] {
            WriteFileBytes("open", {});
            clock += c.clockStep;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
        hook.Run(4, 0, {}, "channel 5 temperature above");
        hook.Run(4, 1, {}, "channel 5 humidity above");  // waits
        ASSERT_TRUE(WaitForFile("started"));
        hook.Finish();
        const std::string text = log.Text();
        EXPECT_EQ(CountOf(text,
                          "I! The run has ended; waiting for 1 --on-alarm command still "
                          "running, each up to its time limit of 2.5 s\n"),
                  1u)
            << text;
        EXPECT_EQ(CountOf(text, c.ending), 1u) << text;
        EXPECT_EQ(CountOf(text, "sent SIGTERM"), c.clockStep.count() == 0 ? 0u : 1u) << text;
        std::filesystem::remove("started");
        std::filesystem::remove("open");
    }
}

// The monitor's end: its files written, a command still running is stopped
// at its time limit (here half a second of real time) before the tool ends.
TEST_F(AlarmHookTest, AMonitorRunEndsWithNoCommandRunning) {
    MonitorRig rig({"--alarm", "1:3:8", "--on-alarm", "echo $$ > pid; exec sleep 30",
                    "--on-alarm-timeout", "0.5", "--kr", "day.kr"});
    sim::Options instrument;
    sim::Readings above;
    above[0] = 9.0f;
    instrument.readings = {above};
    rig.line.responder = InstrumentResponder(instrument);
    ASSERT_TRUE(rig.Begin());
    ASSERT_TRUE(rig.RunSamples(1));
    ASSERT_TRUE(WaitForFile("pid"));
    EXPECT_EQ(rig.session->Finish(), 0);
    const std::string log = rig.err.Text();
    EXPECT_EQ(CountOf(log, "waiting for 1 --on-alarm command still running"), 1u) << log;
    EXPECT_EQ(CountOf(log, "ran longer than 0.5 s: sent SIGTERM"), 1u) << log;
    EXPECT_EQ(CountOf(log, "was ended by signal " + std::to_string(SIGTERM)), 1u) << log;
    EXPECT_TRUE(std::filesystem::exists("day.kr"));
}

// The tool ignores SIGPIPE and SIGXFSZ; a command starts as any program
// does, with no signal ignored or blocked.
TEST_F(AlarmHookTest, ACommandStartsWithDefaultSignalDispositions) {
    struct sigaction ignore {
    }, pipeWas{}, sizeWas{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &pipeWas);
    sigaction(SIGXFSZ, &ignore, &sizeWas);
    {
        // The command's shell becomes grep and reads its own status: read
        // from another process, the shell's mask may be caught mid-fork,
        // when it blocks every signal for a moment.
        AlarmHook hook("exec grep -E '^Sig(Ign|Blk)' /proc/self/status > signals", caught.log);
        hook.Run(0, 0, {}, "channel 1 temperature above");
        EXPECT_TRUE(PollUntilIdle(hook));
    }
    sigaction(SIGPIPE, &pipeWas, nullptr);
    sigaction(SIGXFSZ, &sizeWas, nullptr);
    // Nothing blocked; SIGPIPE and SIGXFSZ not ignored (the C library's own
    // real-time signals may show as ignored in a shell: they are not ours).
    const std::string signals = ReadText("signals");
    ASSERT_EQ(signals.rfind("SigBlk:\t0000000000000000\nSigIgn:\t", 0), 0u) << signals;
    const unsigned long long ignored =
        std::stoull(signals.substr(signals.rfind('\t') + 1), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << signals;
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << signals;
}

}  // namespace
