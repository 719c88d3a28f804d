#include "comport.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "serialfixtures.h"
#include "speedlist.h"
#include "testsupport.h"
#include "ttyline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

long MillisecondsSince(SteadyClock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
}

// The read rule with every time-out eight times the instrument's: a pause
// "shorter than the gap" then still is one when the machine is busy and a
// thread wakes late by tens of milliseconds.
constexpr CComPort::ReadTimeouts kStretched{
    std::chrono::milliseconds(400), std::chrono::milliseconds(400), std::chrono::milliseconds(80)};

class ComPortTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty.Ok()); }
    std::unique_ptr<OpenedLine> Open(const std::string& speed = "9600") {
        return port.Open(pty.SlavePath(), speed, notice);
    }
    std::unique_ptr<OpenedLine> OpenStretched() {
        return stretched.Open(pty.SlavePath(), "9600", notice);
    }
    struct TimedRead {
        std::uint32_t got;
        long ms;
    };
    static TimedRead ReadTimed(OpenedLine& line, std::uint32_t count) {
        std::vector<std::uint8_t> rx(count);
        const auto start = SteadyClock::now();
        const std::uint32_t got = line.Read(rx.data(), count);
        return {got, MillisecondsSince(start)};
    }
    // Sends `first`, pauses, sends `second`, from the instrument's side.
    std::thread SendSplit(Bytes first, int pauseMs, Bytes second) {
        return std::thread([this, first, pauseMs, second] {
            pty.Send(first);
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            pty.Send(second);
        });
    }

    PtyPair pty;
    RecordingNotice notice;
    std::vector<std::string> lineErrors;
    CComPort port{[this](const std::string& text) { lineErrors.push_back(text); }};
    CComPort stretched{{}, kStretched};
};

TEST_F(ComPortTest, BytesTravelBothWays) {
    const auto line = Open();
    ASSERT_NE(line, nullptr);
    const std::uint8_t request[] = {0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00,
                                    0x02, 0x40, 0x05, 0x0D, 0x0A};
    ASSERT_EQ(line->Write(request, sizeof request), sizeof request);
    // Raw line: CR, LF and every other byte pass unchanged.
    EXPECT_EQ(pty.Receive(64), Bytes(request, request + sizeof request));

    pty.Send({0x11, 0x0D, 0x00, 0x03, 0x7F});
    std::uint8_t rx[5] = {};
    ASSERT_EQ(line->Read(rx, 5), 5u);
    EXPECT_EQ(Bytes(rx, rx + 5), (Bytes{0x11, 0x0D, 0x00, 0x03, 0x7F}));
    EXPECT_TRUE(notice.texts.empty());
}

TEST_F(ComPortTest, OpeningDiscardsBytesLeftOnTheLine) {
    pty.Send({0xFF, 0xFF, 0x01, 0x01});  // an answer nobody read
    const auto line = Open();
    ASSERT_NE(line, nullptr);
    pty.Send({0x42});
    std::uint8_t rx[8] = {};
    ASSERT_EQ(line->Read(rx, sizeof rx), 1u);
    EXPECT_EQ(rx[0], 0x42);
}

TEST_F(ComPortTest, ReplySplitByShortPauseIsReadWhole) {
    const auto line = OpenStretched();
    ASSERT_NE(line, nullptr);
    // A quarter of the 400 ms gap.
    std::thread sender = SendSplit({1, 2, 3, 4, 5}, 100, {6, 7, 8, 9, 10});
    const TimedRead read = ReadTimed(*line, 10);
    sender.join();
    EXPECT_EQ(read.got, 10u);
}

TEST_F(ComPortTest, PauseLongerThanFiftyMillisecondsEndsTheRead) {
    const auto line = Open();
    ASSERT_NE(line, nullptr);
    // Six times the gap: the read has long ended when the rest comes.
    std::thread sender = SendSplit({1, 2, 3, 4, 5}, 300, {6, 7, 8, 9, 10});
    const TimedRead read = ReadTimed(*line, 60);
    sender.join();
    EXPECT_EQ(read.got, 5u);
    EXPECT_LT(read.ms, 650);  // the gap, not the 50 + 10 * 60 ms total, ended it
}

TEST_F(ComPortTest, SilentLineReturnsAfterTotalTime) {
    const auto line = Open();
    ASSERT_NE(line, nullptr);
    const TimedRead read = ReadTimed(*line, 20);
    EXPECT_EQ(read.got, 0u);
    EXPECT_GE(read.ms, 250);         // 50 + 10 * 20, never less
    EXPECT_LT(read.ms, 250 + 2000);  // and no hang
}

TEST_F(ComPortTest, SignalDoesNotCutTheReadShort) {
    const auto line = Open();
    ASSERT_NE(line, nullptr);
    struct sigaction action {
    }, previous{};
    action.sa_handler = [](int) {};  // no SA_RESTART: the wait sees EINTR
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous);
    itimerval once{};
    once.it_value.tv_usec = 30000;
    setitimer(ITIMER_REAL, &once, nullptr);
    const TimedRead read = ReadTimed(*line, 20);
    sigaction(SIGALRM, &previous, nullptr);
    EXPECT_EQ(read.got, 0u);
    EXPECT_GE(read.ms, 250);  // the whole 50 + 10 * 20, not the 30 ms to the signal
}

TEST_F(ComPortTest, TrickleStopsAtTotalTime) {
    const auto line = OpenStretched();
    ASSERT_NE(line, nullptr);
    // One byte every 200 ms never trips the 400 ms gap, and ten of them take
    // longer than the total (400 + 80 * 10 ms), which alone ends the read.
    std::thread sender([this] {
        for (int i = 0; i < 12; ++i) {
            pty.Send({static_cast<std::uint8_t>(i)});
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    const TimedRead read = ReadTimed(*line, 10);
    sender.join();
    EXPECT_GE(read.got, 3u);
    EXPECT_LT(read.got, 10u);
    EXPECT_GE(read.ms, 1200);
    EXPECT_LT(read.ms, 1200 + 1000);
}

TEST_F(ComPortTest, OnlyLowSixteenBitsOfCountAreUsed) {
    const auto line = Open();
    ASSERT_NE(line, nullptr);
    pty.Send({1, 2, 3, 4, 5});
    std::uint8_t rx[8] = {};
    EXPECT_EQ(line->Read(rx, 0x10003), 3u);
    EXPECT_EQ(line->Read(rx, 0x10000), 0u);  // zero bytes asked: no wait
    EXPECT_EQ(line->Read(rx, 2), 2u);
}

TEST_F(ComPortTest, HangUpFailsTheReadAtOnce) {
    const auto line = Open();
    ASSERT_NE(line, nullptr);
    pty.CloseMaster();
    const TimedRead read = ReadTimed(*line, 1000);
    EXPECT_EQ(read.got, 0u);
    EXPECT_LT(read.ms, 5000);  // not the 10 050 ms total
}

TEST_F(ComPortTest, SecondOpenOfSamePortFailsUntilClosed) {
    auto first = Open();
    ASSERT_NE(first, nullptr);
    RecordingNotice otherNotice;
    CComPort other;
    EXPECT_EQ(other.Open(pty.SlavePath(), "9600", otherNotice), nullptr);
    EXPECT_EQ(otherNotice.texts,
              std::vector<std::string>{"Ошибка при обращении к " + pty.SlavePath()});

    first.reset();  // the opened line closes the port
    EXPECT_NE(other.Open(pty.SlavePath(), "9600", otherNotice), nullptr);
}

// Root may open a port marked exclusive; an ordinary user may not, so the
// close must take the mark away or the next run of the same user is locked
// out. As root the check runs in a child that becomes "nobody".
TEST_F(ComPortTest, OrdinaryUserReopensAfterClose) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0) {
        ASSERT_EQ(chown(pty.SlavePath().c_str(), kNobody, kNobody), 0);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(10);
        RecordingNotice quiet;
        CComPort first, second;
        auto a = first.Open(pty.SlavePath(), "9600", quiet);
        if (!a) _exit(11);
        if (second.Open(pty.SlavePath(), "9600", quiet)) _exit(12);
        a.reset();
        if (!second.Open(pty.SlavePath(), "9600", quiet)) _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not become nobody, 11: first open failed, "
                                         "12: second open succeeded, 13: reopen failed";
}

TEST_F(ComPortTest, EveryListSpeedIsSetOnTheLine) {
    for (int index = 0; index < kSpeedCount; ++index) {
        SCOPED_TRACE(kSpeedTexts[index]);
        const auto line = Open(std::string(kSpeedTexts[index]));
        ASSERT_NE(line, nullptr);
        ttyline::LineFormat format;
        ASSERT_TRUE(ttyline::QueryLineFormat(pty.Slave(), &format));
        EXPECT_EQ(format.outputRate, kSpeedRates[index]);
        EXPECT_EQ(format.inputRate, kSpeedRates[index]);
    }
    EXPECT_TRUE(notice.texts.empty());
}

TEST_F(ComPortTest, UnknownSpeedKeepsRateButSets8N1) {
    // Leave the line at 4800 7E2, cooked, as another program might.
    termios tio{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &tio), 0);
    cfsetspeed(&tio, B4800);
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
    tio.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &tio), 0);

    for (const char* speed : {"9601", "", "9600 "}) {
        SCOPED_TRACE(std::string("\"") + speed + "\"");
        const auto line = Open(speed);
        ASSERT_NE(line, nullptr);
        ttyline::LineFormat format;
        ASSERT_TRUE(ttyline::QueryLineFormat(pty.Slave(), &format));
        EXPECT_EQ(format.outputRate, 4800u);
        EXPECT_EQ(format.dataBits, 8);
        EXPECT_FALSE(format.parity);
        EXPECT_EQ(format.stopBits, 1);
        EXPECT_TRUE(format.raw);
    }
}

TEST_F(ComPortTest, MissingDeviceGivesNoLineAndOneNotice) {
    EXPECT_EQ(port.Open("/nonexistent/ttyKLV", "9600", notice), nullptr);
    EXPECT_EQ(port.Open("COM0", "9600", notice), nullptr);
    EXPECT_EQ(notice.texts, (std::vector<std::string>{"Ошибка при обращении к /nonexistent/ttyKLV",
                                                      "Ошибка при обращении к COM0"}));
    EXPECT_TRUE(lineErrors.empty());
}

// A write that fails is told to the owner's sink, never written to a
// stream by the port itself.
TEST_F(ComPortTest, FailedWriteIsToldToTheSinkOnly) {
    const auto line = Open();
    ASSERT_NE(line, nullptr);
    pty.CloseMaster();
    const std::uint8_t bytes[] = {1, 2, 3};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(line->Write(bytes, 3), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(lineErrors, std::vector<std::string>{"WF error 5\n"});  // EIO: the line hung up
    std::uint8_t rx[4];
    EXPECT_EQ(line->Read(rx, 4), 0u);
}

// Anything that opens but is no terminal device (/dev/null, a file, a pipe)
// would take every request and never answer: refused at the open, with the
// reason beside the usual notice.
TEST_F(ComPortTest, DevicesThatAreNoTerminalAreRefused) {
    TempWorkDir work;
    WriteFileBytes("plain", {1, 2, 3});
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    for (const std::string& device : {std::string("/dev/null"), (work.Path() / "plain").string(),
                                      (work.Path() / "pipe").string()}) {
        SCOPED_TRACE(device);
        notice.texts.clear();
        std::vector<std::string> told;
        CComPort refusing([&](const std::string& text) { told.push_back(text); });
        EXPECT_EQ(refusing.Open(device, "9600", notice), nullptr);
        EXPECT_EQ(notice.texts, std::vector<std::string>{"Ошибка при обращении к " + device});
        EXPECT_EQ(told, std::vector<std::string>{device +
                                                 " is not a serial port (no terminal device)\n"});
    }
    EXPECT_EQ(ReadFileBytes("plain"), (Bytes{1, 2, 3}));
}

// Replies the instrument sent while the port was closed (a pause, a
// reconnect) and bytes dropped on purpose never reach a later read.
TEST_F(ComPortTest, QueuedOldRepliesAreGoneAfterReopenAndDiscard) {
    auto line = Open();
    ASSERT_NE(line, nullptr);
    const std::uint8_t request[] = {0xFF, 0xFF, 0x00, 0x00, 0x02};
    ASSERT_EQ(line->Write(request, sizeof request), sizeof request);
    line.reset();
    pty.Send({0xAA, 0xAA, 0xAA});  // the answers, once the instrument went on
    line = Open();
    ASSERT_NE(line, nullptr);
    pty.Send({0x01});
    std::uint8_t rx[8] = {};
    ASSERT_EQ(line->Read(rx, sizeof rx), 1u);
    EXPECT_EQ(rx[0], 0x01);

    pty.Send({0xBB, 0xBB});
    pollfd arrived{pty.Slave(), POLLIN, 0};  // the same line's input queue
    ASSERT_EQ(poll(&arrived, 1, 1000), 1);   // they have reached the port
    line->DiscardInput();
    pty.Send({0x02});
    ASSERT_EQ(line->Read(rx, sizeof rx), 1u);
    EXPECT_EQ(rx[0], 0x02);
}

// COMn through a link in the ports folder, as the programs open it.
class ComPortByNumberTest : public ComPortTest {
protected:
    ScopedPortsFolder folder_;
};

TEST_F(ComPortByNumberTest, LinkedPortOpensAtListSpeed) {
    folder_.Link("COM10", pty.SlavePath());
    const auto line = port.OpenByNumber(9, 11, notice);
    ASSERT_NE(line, nullptr);
    ttyline::LineFormat format;
    ASSERT_TRUE(ttyline::QueryLineFormat(pty.Slave(), &format));
    EXPECT_EQ(format.outputRate, 256000u);
    const std::uint8_t byte = 0x5A;
    EXPECT_EQ(line->Write(&byte, 1), 1u);
    EXPECT_EQ(pty.Receive(4), Bytes{0x5A});
}

TEST_F(ComPortByNumberTest, SpeedIndexOutsideListKeepsRate) {
    folder_.Link("COM1", pty.SlavePath());
    for (int speedIndex : {-1, 12}) {
        ASSERT_NE(port.OpenByNumber(0, 2, notice), nullptr);  // 2400, closed again at once
        const auto line = port.OpenByNumber(0, speedIndex, notice);
        ASSERT_NE(line, nullptr);
        ttyline::LineFormat format;
        ASSERT_TRUE(ttyline::QueryLineFormat(pty.Slave(), &format));
        EXPECT_EQ(format.outputRate, 2400u) << speedIndex;
    }
}

TEST_F(ComPortByNumberTest, PortWhoseDeviceIsMissingNamesThePort) {
    folder_.Link("COM3", (folder_.Path() / "gone").string());
    EXPECT_EQ(port.OpenByNumber(2, 4, notice), nullptr);
    EXPECT_EQ(notice.texts, std::vector<std::string>{"Ошибка при обращении к COM3"});
}

}  // namespace
