// The simulator's misbehaviour on request, as the serial port class sees it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "simclient.h"
#include "simulator.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

struct FaultCase {
    const char* name;
    sim::Options options;
    // One character per exchange, as ReplyKind reports the bytes read.
    std::string replies;
};

sim::Options With(void (*set)(sim::Options&)) {
    sim::Options options;
    set(options);
    return options;
}

class SimulatorFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(SimulatorFaults, EachExchangeLooksAsTheFaultSays) {
    const FaultCase& fault = GetParam();
    SimSession session(fault.options);
    ASSERT_TRUE(session.started);
    std::string seen;
    for (std::size_t i = 0; i < fault.replies.size(); ++i)
        seen += ReplyKind(session.client.Exchange(kCurrentValuesRequest));
    EXPECT_EQ(seen, fault.replies);
    EXPECT_EQ(session.simulator.RequestsSeen(), fault.options.hangupAfter > 0
                                                    ? fault.options.hangupAfter
                                                    : static_cast<int>(fault.replies.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Options, SimulatorFaults,
    testing::Values(
        FaultCase{"None", {}, "++++"},
        FaultCase{"Silent", With([](sim::Options& o) { o.silent = true; }), "--"},
        FaultCase{"BadChecksumEvery3", With([](sim::Options& o) { o.badChecksumEvery = 3; }),
                  "++b++b+"},
        FaultCase{"GarbageEvery2", With([](sim::Options& o) { o.garbageEvery = 2; }), "+g+g"},
        FaultCase{"HangupAfter2", With([](sim::Options& o) { o.hangupAfter = 2; }), "++--"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(SimulatorFaultsTimed, HangupDropsTheLine) {
    sim::Options options;
    options.hangupAfter = 1;
    SimSession session(options);
    ASSERT_TRUE(session.started);
    EXPECT_EQ(ReplyKind(session.client.Exchange(kCurrentValuesRequest)), '+');
    EXPECT_TRUE(WaitUntil([&] { return session.simulator.LineDropped(); }));
    session.client.Close();
    EXPECT_FALSE(std::filesystem::exists(session.simulator.DevicePath()));
    EXPECT_FALSE(session.client.Open(session.simulator.DevicePath()));
}

// The gap is longer than the 50 ms after which a read gives up waiting for
// more bytes, so the reply comes in two reads.
TEST(SimulatorFaultsTimed, SplitReplyArrivesInTwoReads) {
    sim::Options options;
    options.splitGapMs = 200;
    SimSession session(options);
    ASSERT_TRUE(session.started);
    Bytes first = session.client.Exchange(kCurrentValuesRequest);
    EXPECT_EQ(first.size(), 29u);
    EXPECT_EQ(ReplyKind(first), '?');
    const Bytes rest = session.client.Receive();
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(ReplyKind(first), '+');
}

TEST(SimulatorFaultsTimed, DelayedReplyComesLate) {
    sim::Options options;
    options.delayMs = 300;
    SimSession session(options);
    ASSERT_TRUE(session.started);
    const auto sent = SteadyClock::now();
    session.client.Send(kCurrentValuesRequest);
    const Bytes reply = session.client.Receive();  // waits up to 650 ms
    EXPECT_GE(SteadyClock::now() - sent, std::chrono::milliseconds(300));
    EXPECT_EQ(ReplyKind(reply), '+');
}

TEST(SimulatorFaultsTimed, StopEndsAPendingDelay) {
    sim::Options options;
    options.delayMs = 60000;
    SimSession session(options);
    ASSERT_TRUE(session.started);
    session.client.Send(kCurrentValuesRequest);
    ASSERT_TRUE(WaitUntil([&] { return session.simulator.RequestsSeen() == 1; }));
    const auto stopping = SteadyClock::now();
    session.simulator.Stop();  // would take a minute if the wait ignored it
    EXPECT_LT(SteadyClock::now() - stopping, std::chrono::seconds(5));
    EXPECT_EQ(session.simulator.RepliesSent(), 0);
}

}  // namespace
