// The snapshots a measuring session publishes on a scripted instrument.
#include "livepublisher.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fakeserialline.h"
#include "instrumentresponder.h"
#include "measuringsession.h"
#include "testsupport.h"

namespace {

constexpr std::int64_t kStart = 1797379200;

sim::Readings Channels(std::initializer_list<std::pair<int, float>> values) {
    sim::Readings readings;
    for (const auto& [channel, value] : values)
        readings[static_cast<std::size_t>(channel - 1)] = value;
    return readings;
}

class LivePublisherTest : public ::testing::Test {
protected:
    LivePublisherTest() {
        sim::Options options;
        options.readings = {Channels({{1, 21.25f}, {3, 30.0f}, {10, 18.0f}}),
                            Channels({{1, 22.5f}, {3, std::nanf("")}, {10, 18.5f}})};
        line.responder = InstrumentResponder(options);
        session.Settings().wetChannel = 9;
    }
    void StoreSamples(int count) {
        const int target = session.Doc().SampleCount() + count;
        for (int i = 0; i < 40 && session.Doc().SampleCount() < target; ++i) {
            session.Tick();
            ++clock.now;
        }
        ASSERT_EQ(session.Doc().SampleCount(), target);
    }

    TempWorkDir work;
    RecordingNotice notice;
    FakeClock clock{kStart};
    ProgramState program{clock};
    FakeSerialLine line;
    MeasuringSession session{program, line, notice, clock};
    web::SnapshotBoard board;
    alarm_limits::AlarmMonitor alarms;
};

TEST_F(LivePublisherTest, EachStoredSampleGivesASnapshotOfItsAcceptedReadings) {
    alarm_limits::ChannelLimits limits;
    limits.enabled = true;
    limits.temperature.high = 22.0;
    alarms.SetLimits(0, limits);
    web::LivePublisher publisher(session, program, board,
                                 {"lab", 9, [&](int channel, alarm_limits::Quantity quantity) {
                                      return web::LivePublisher::LevelOf(alarms, channel, quantity);
                                  }});
    ASSERT_TRUE(session.Start());
    StoreSamples(1);
    web::SnapshotPtr first = board.Latest();
    EXPECT_EQ(first->device, "lab");
    EXPECT_TRUE(first->up);
    EXPECT_EQ(first->samples, 1u);
    EXPECT_EQ(first->channels[0].temperature, 21.25);
    EXPECT_TRUE(first->channels[0].humidity.has_value());
    EXPECT_FALSE(first->channels[1].temperature.has_value());  // not present
    EXPECT_EQ(first->channels[0].temperatureAlarm, 0);
    EXPECT_FALSE(first->channels[0].humidityAlarm.has_value());  // no humidity limits
    EXPECT_FALSE(first->channels[2].temperatureAlarm.has_value());
    EXPECT_EQ(first->colours[0], static_cast<std::uint32_t>(program.colors[0]));
    EXPECT_EQ(first->history.Size(), 1u);

    alarms.Update({22.5, {}, {}, {}, {}, {}, {}, {}, {}, {}}, {});
    StoreSamples(1);
    web::SnapshotPtr second = board.Latest();
    EXPECT_EQ(second->samples, 2u);
    EXPECT_EQ(second->channels[0].temperature, 22.5);
    EXPECT_EQ(second->channels[0].temperatureAlarm, 1);
    // Channel 3's NaN is refused: no reading in this sample, though the
    // store (and so the history) holds its earlier value.
    EXPECT_FALSE(second->channels[2].temperature.has_value());
    std::vector<float> held;
    second->history.ForEachSince(
        0, [&](const web::HistoryPoint& p) { held.push_back(p.temperatures[2]); });
    EXPECT_EQ(held, (std::vector<float>{30.0f, 30.0f}));
    EXPECT_EQ(second->lastSampleTime, static_cast<std::int64_t>(session.Doc().TimeStamps()[1]));
    // The snapshot taken before is unchanged.
    EXPECT_EQ(first->samples, 1u);
    EXPECT_EQ(first->history.Size(), 1u);

    session.Reset();
    EXPECT_EQ(board.Latest()->history.Size(), 0u);
    EXPECT_EQ(board.Latest()->samples, 2u);  // a counter never goes back
}

TEST_F(LivePublisherTest, WithoutWetChannelNoHumidity) {
    web::LivePublisher publisher(session, program, board, {"COM1", -1, nullptr});
    ASSERT_TRUE(session.Start());
    StoreSamples(1);
    EXPECT_FALSE(board.Latest()->withHumidity);
    EXPECT_FALSE(board.Latest()->channels[0].humidity.has_value());
    EXPECT_FALSE(board.Latest()->channels[0].temperatureAlarm.has_value());
}

// Made during a run (the window turns its server on at any time), the
// chart's history starts with the store; an opened file replaces it. With
// the session's own wet channel the humidity follows the window's dialog.
TEST_F(LivePublisherTest, HistoryStartsWithTheStoreAndFollowsAnOpenedFile) {
    ASSERT_TRUE(session.Start());
    StoreSamples(2);
    session.Stop();
    ASSERT_TRUE(session.Save((work.Path() / "two.kr").string(), 0x3FF).ok);
    web::PublisherSetup setup{"COM1", -1, nullptr};
    setup.wetFromSession = true;
    web::LivePublisher publisher(session, program, board, setup);
    std::vector<float> first;
    board.Latest()->history.ForEachSince(
        0, [&](const web::HistoryPoint& p) { first.push_back(p.temperatures[0]); });
    EXPECT_EQ(first, (std::vector<float>{21.25f, 22.5f}));
    EXPECT_TRUE(board.Latest()->withHumidity);
    EXPECT_FALSE(board.Latest()->lastSampleTime.has_value());  // no sample of its own yet

    session.Reset();
    EXPECT_EQ(board.Latest()->history.Size(), 0u);
    session.Settings().wetChannel = -1;
    ASSERT_TRUE(session.Open((work.Path() / "two.kr").string()).ok);
    EXPECT_EQ(board.Latest()->history.Size(), 2u);
    EXPECT_FALSE(board.Latest()->withHumidity);
}

// A silent instrument: up goes to 0 at the first failed read, each failed
// read counts, and the run's end leaves up at 0.
TEST_F(LivePublisherTest, FailedExchangesCountAndTheLinkGoesDown) {
    web::LivePublisher publisher(session, program, board, {"COM1", -1, nullptr});
    ASSERT_TRUE(session.Start());
    StoreSamples(1);
    EXPECT_TRUE(board.Latest()->up);
    line.responder = nullptr;
    line.QueueSilence(1000);
    for (int i = 0; i < 60 && session.Running(); ++i) session.Tick();
    ASSERT_FALSE(session.Running());
    EXPECT_FALSE(board.Latest()->up);
    EXPECT_EQ(board.Latest()->exchangeFailures,
              static_cast<std::uint64_t>(AcquisitionRun::kFailureLimit));
    EXPECT_EQ(board.Latest()->samples, 1u);
}

}  // namespace
