// The snapshots a measuring session publishes on a scripted instrument.
#include "livepublisher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "decimaltext.h"
#include "fakeserialline.h"
#include "instrumentresponder.h"
#include "livejson.h"
#include "livepage.h"
#include "measuringsession.h"
#include "metricstext.h"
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
};

TEST_F(LivePublisherTest, EachStoredSampleGivesASnapshotOfItsAcceptedReadings) {
    alarm_limits::LimitsSettings limits;
    limits.channels[0].enabled = true;
    limits.channels[0].temperature.high = 22.0;
    session.SetAlarmLimits(limits);
    web::LivePublisher publisher(session, program, board, {"lab"});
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

    StoreSamples(1);  // 22.5: above the limit the session weighs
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

// No humidity where the session has no wet channel, nor from a front end
// that gives none (the tool without --wet) though its session has one.
TEST_F(LivePublisherTest, WithoutWetChannelNoHumidity) {
    ASSERT_TRUE(session.Start());
    for (const bool sessionWet : {false, true}) {
        SCOPED_TRACE(sessionWet ? "the front end gives none" : "no wet channel");
        session.Settings().wetChannel = sessionWet ? 9 : -1;
        web::SnapshotBoard own;
        web::LivePublisher publisher(session, program, own, {"COM1", !sessionWet});
        StoreSamples(1);
        const web::LiveSnapshot& snapshot = *own.Latest();
        EXPECT_FALSE(snapshot.withHumidity);
        for (const web::LiveChannel& channel : snapshot.channels) {
            EXPECT_FALSE(channel.humidity || channel.dewPoint || channel.absoluteHumidity);
        }
        EXPECT_EQ(web::MetricsText(snapshot, clock.now).find("humidity"), std::string::npos);
        snapshot.history.ForEachSince(0, [](const web::HistoryPoint& point) {
            EXPECT_TRUE(std::isnan(point.humidities[0]) && std::isnan(point.dewPoints[0]));
        });
        EXPECT_FALSE(snapshot.channels[0].temperatureAlarm.has_value());
    }
}

// Made during a run (the window turns its server on at any time), the
// chart's history starts with the store; an opened file replaces it. The
// humidity follows the session's wet channel (the window's dialog).
TEST_F(LivePublisherTest, HistoryStartsWithTheStoreAndFollowsAnOpenedFile) {
    ASSERT_TRUE(session.Start());
    StoreSamples(2);
    session.Stop();
    ASSERT_TRUE(session.Save((work.Path() / "two.kr").string(), 0x3FF).ok);
    web::LivePublisher publisher(session, program, board, {"COM1"});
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
// read counts, and the run's end leaves up at 0 with the reason.
TEST_F(LivePublisherTest, FailedExchangesCountAndTheLinkGoesDown) {
    web::LivePublisher publisher(session, program, board, {"COM1"});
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
    EXPECT_EQ(board.Latest()->end, LinkState::End::LinkLost);
    EXPECT_EQ(nlohmann::json::parse(web::CurrentJson(*board.Latest(), clock.now))["linkEnd"],
              "linkLost");
}

// A stop between ticks (the window's «Стоп») is the link's end too: the
// page must not go on saying the instrument answers.
TEST_F(LivePublisherTest, AStopTakesTheLinkDownWithItsReason) {
    web::LivePublisher publisher(session, program, board, {"COM1"});
    ASSERT_TRUE(session.Start());
    StoreSamples(1);
    EXPECT_TRUE(board.Latest()->up);
    EXPECT_EQ(board.Latest()->end, LinkState::End::None);
    session.Stop();
    EXPECT_FALSE(board.Latest()->up);
    EXPECT_EQ(board.Latest()->end, LinkState::End::Stopped);
    const auto current = nlohmann::json::parse(web::CurrentJson(*board.Latest(), clock.now));
    EXPECT_EQ(current["up"], false);
    EXPECT_EQ(current["linkEnd"], "stopped");
    ASSERT_TRUE(session.Start());
    StoreSamples(1);
    EXPECT_TRUE(board.Latest()->up);
    EXPECT_TRUE(
        nlohmann::json::parse(web::CurrentJson(*board.Latest(), clock.now))["linkEnd"].is_null());
}

// The values of /metrics as (family, channel) -> value, alarm states with
// the quantity after the family's name.
std::map<std::pair<std::string, int>, double> MetricValues(const std::string& text) {
    static const std::regex line(
        R"re(^(\w+)\{device="lab",channel="(\d+)"(?:,quantity="(\w+)")?\} (\S+)$)re");
    std::map<std::pair<std::string, int>, double> values;
    std::istringstream lines(text);
    for (std::string one; std::getline(lines, one);) {
        std::smatch match;
        if (!std::regex_match(one, match, line)) continue;
        const std::string family = match[1].str() + (match[3].matched ? "." + match[3].str() : "");
        values[{family, std::stoi(match[2])}] = std::stod(match[4]);
    }
    return values;
}

// The live service gives the numbers of the session's view of the sample,
// every quantity of every channel alike in /metrics, /api/current and the
// chart's history: a dry bulb, the wet bulb (no humidity, dew point or
// absolute humidity of its own), a channel at 0 % (no dew point), a held
// reading (no measurement now, its value drawn) and absent channels.
TEST_F(LivePublisherTest, TheServiceGivesTheNumbersOfTheSessionsView) {
    sim::Options options;
    options.readings = {Channels({{1, 20.0f}, {2, 40.0f}, {3, 21.0f}, {10, 15.0f}}),
                        Channels({{1, 20.5f}, {2, 40.0f}, {3, std::nanf("")}, {10, 15.0f}})};
    line.responder = InstrumentResponder(options);
    alarm_limits::LimitsSettings limits;
    limits.channels[0] = {true, {std::nullopt, 20.25}, {std::nullopt, 50.0}};
    limits.channels[1] = {true, {}, {10.0, std::nullopt}};
    session.SetAlarmLimits(limits);
    web::LivePublisher publisher(session, program, board, {"lab"});
    ASSERT_TRUE(session.Start());
    StoreSamples(2);
    const SampleView& view = session.LatestView();
    const web::LiveSnapshot& snapshot = *board.Latest();
    const std::int64_t now = *snapshot.lastSampleTime;
    const auto metrics = MetricValues(web::MetricsText(snapshot, now));
    const auto current = nlohmann::json::parse(web::CurrentJson(snapshot, now));
    const auto history = nlohmann::json::parse(web::HistoryJson(snapshot, 60, now));

    // The rules themselves, as the view has them.
    EXPECT_FALSE(view[9].humidity || view[9].dewPoint || view[9].absoluteHumidity);
    EXPECT_EQ(view[1].humidity, 0.0);
    EXPECT_FALSE(view[1].dewPoint);
    EXPECT_EQ(view[1].absoluteHumidity, 0.0);
    EXPECT_EQ(view[2].reading, ChannelView::Reading::Held);
    EXPECT_TRUE(view[0].MeasuredDewPoint());

    using Measured = std::optional<double> (ChannelView::*)() const;
    using Stored = std::optional<double> ChannelView::*;
    const struct {
        const char* json;
        const char* metric;
        double scale;  // of the view's unit to the metric's
        int decimals;
        Measured measured;
        Stored drawn;  // what the chart's history holds; null: not drawn
    } quantities[] = {
        {"temperature", "klv7306_temperature_celsius", 1, kValueDecimals,
         &ChannelView::MeasuredTemperature, &ChannelView::temperature},
        {"humidity", "klv7306_relative_humidity_ratio", 0.01, kValueDecimals + 2,
         &ChannelView::MeasuredHumidity, &ChannelView::humidity},
        {"dewPoint", "klv7306_dew_point_celsius", 1, kValueDecimals, &ChannelView::MeasuredDewPoint,
         &ChannelView::dewPoint},
        {"absoluteHumidity", "klv7306_absolute_humidity_grams_per_cubic_meter", 1, kValueDecimals,
         &ChannelView::MeasuredAbsoluteHumidity, nullptr},
    };
    for (int k = 0; k < kChannelCount; ++k) {
        const ChannelView& channel = view[k];
        const nlohmann::json& live = current["channels"][k];
        nlohmann::json drawn;
        for (const auto& entry : history["channels"])
            if (entry["channel"] == k + 1) drawn = entry;
        for (const auto& q : quantities) {
            SCOPED_TRACE("channel " + std::to_string(k + 1) + " " + q.json);
            const std::optional<double> value = (channel.*q.measured)();
            const auto metric = metrics.find({q.metric, k + 1});
            ASSERT_EQ(metric != metrics.end(), value.has_value());
            ASSERT_EQ(!live[q.json].is_null(), value.has_value());
            if (value) {
                EXPECT_EQ(metric->second, RoundedValue(*value * q.scale, q.decimals));
                EXPECT_EQ(live[q.json], RoundedValue(*value));
            }
            if (q.drawn == nullptr) continue;
            const std::optional<double> held = channel.*q.drawn;
            const bool hasPoint = drawn.is_object() && drawn.contains(q.json) &&
                                  !drawn[q.json].empty() && drawn[q.json].back()[0] == now;
            ASSERT_EQ(hasPoint, held.has_value());
            // The history keeps single-precision points.
            if (held) {
                EXPECT_EQ(drawn[q.json].back()[1],
                          RoundedValue(static_cast<double>(static_cast<float>(*held))));
            }
        }
        const auto level = [](const nlohmann::json& state) {
            return state.is_null() ? std::nullopt : std::optional<int>(state.get<int>());
        };
        EXPECT_EQ(level(live["temperatureAlarm"]),
                  web::LivePublisher::LevelOf(channel.temperatureAlarm));
        EXPECT_EQ(level(live["humidityAlarm"]), web::LivePublisher::LevelOf(channel.humidityAlarm));
        for (const auto& [quantity, state] : {std::pair{"temperature", channel.temperatureAlarm},
                                              {"humidity", channel.humidityAlarm}}) {
            const auto alarm =
                metrics.find({std::string("klv7306_alarm_state.") + quantity, k + 1});
            EXPECT_EQ(alarm == metrics.end() ? std::nullopt
                                             : std::optional<int>(static_cast<int>(alarm->second)),
                      web::LivePublisher::LevelOf(state))
                << quantity;
        }
    }
    EXPECT_EQ(current["channels"][0]["temperatureAlarm"], 1);  // 20.5 above 20.25
    EXPECT_EQ(current["channels"][1]["humidityAlarm"], -1);    // 0 % below 10
    // The page shows each value with the decimals they were rounded to.
    EXPECT_NE(
        web::LivePageScript().find("const decimals = " + std::to_string(kValueDecimals) + ";"),
        std::string::npos);
}

}  // namespace
