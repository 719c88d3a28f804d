#include "alarmmonitor.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using alarm_limits::AlarmMonitor;
using alarm_limits::Event;
using alarm_limits::Quantity;
using alarm_limits::State;
using Value = std::optional<double>;

constexpr int kChannel = 2;  // Канал3
const Value kNone = std::nullopt;

std::string Describe(const std::vector<Event>& events) {
    std::ostringstream text;
    for (const Event& e : events) {
        if (!text.str().empty()) text << "; ";
        text << "ch" << e.channel + 1 << (e.quantity == Quantity::Humidity ? " rh " : " t ");
        if (e.kind == Event::Kind::ReadingLost) {
            text << "lost";
            continue;
        }
        text << (e.state == State::Above   ? "above "
                 : e.state == State::Below ? "below "
                                           : "normal ")
             << e.value;
        if (e.limit) text << " limit " << *e.limit;
    }
    return text.str();
}

// Feeds one channel's values, one sample each, and describes what each gave.
std::vector<std::string> Feed(AlarmMonitor& monitor, Quantity quantity,
                              const std::vector<Value>& values) {
    std::vector<std::string> seen;
    for (const Value& value : values) {
        alarm_limits::SampleValues temperatures{};
        alarm_limits::SampleValues humidities{};
        (quantity == Quantity::Temperature ? temperatures : humidities)[kChannel] = value;
        seen.push_back(Describe(monitor.Update(temperatures, humidities)));
    }
    return seen;
}

// A reading as the instrument sends it: single precision.
double Read(float value) {
    return value;
}

alarm_limits::ChannelLimits Temperature(Value low, Value high) {
    return {true, {low, high}, {}};
}

TEST(AlarmMonitor, StatesFollowTheValuesWithHysteresis) {
    struct Case {
        const char* what;
        alarm_limits::ChannelLimits limits;
        Quantity quantity;
        std::vector<Value> values;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"crossing up, back only below the band",
         Temperature(kNone, 30.0),
         Quantity::Temperature,
         {29.0, 30.0, 31.25, 30.0, 29.6, 29.4},
         {"", "", "ch3 t above 31.25 limit 30", "", "", "ch3 t normal 29.4"}},
        {"hovering at the limit is one alarm",
         Temperature(kNone, 30.0),
         Quantity::Temperature,
         {30.2, 29.8, 30.3, 29.7, 30.1},
         {"ch3 t above 30.2 limit 30", "", "", "", ""}},
        {"both limits, straight from above to below",
         Temperature(2.0, 8.0),
         Quantity::Temperature,
         {5.0, 9.0, 1.0, 2.3, 2.6},
         {"", "ch3 t above 9 limit 8", "ch3 t below 1 limit 2", "", "ch3 t normal 2.6"}},
        {"a lower limit alone",
         Temperature(-20.0, kNone),
         Quantity::Temperature,
         {-19.0, -21.0, -19.6, -19.4},
         {"", "ch3 t below -21 limit -20", "", "ch3 t normal -19.4"}},
        {"a missing reading keeps the state and is told once",
         Temperature(kNone, 30.0),
         Quantity::Temperature,
         {31.0, kNone, kNone, 31.0, kNone, 29.0},
         {"ch3 t above 31 limit 30", "ch3 t lost", "", "", "ch3 t lost", "ch3 t normal 29"}},
        {"a missing reading outside an alarm says nothing",
         Temperature(kNone, 30.0),
         Quantity::Temperature,
         {kNone, 29.0},
         {"", ""}},
        {"a channel switched off raises nothing",
         {false, {kNone, 30.0}, {}},
         Quantity::Temperature,
         {40.0},
         {""}},
        {"a reading on a limit typed with decimals is on it, not past it",
         Temperature(-0.3, 8.1),
         Quantity::Temperature,
         {Read(8.1f), Read(-0.3f), Read(8.2f), Read(7.6f), Read(7.5f), Read(-0.4f)},
         {"", "", "ch3 t above 8.2 limit 8.1", "", "ch3 t normal 7.5",
          "ch3 t below -0.4 limit -0.3"}},
        {"humidity with its own hysteresis",
         {true, {}, {kNone, 60.0}},
         Quantity::Humidity,
         {61.0, 58.5, 57.9},
         {"ch3 rh above 61 limit 60", "", "ch3 rh normal 57.9"}},
    };
    for (const Case& c : cases) {
        AlarmMonitor monitor;
        monitor.SetLimits(kChannel, c.limits);
        EXPECT_EQ(Feed(monitor, c.quantity, c.values), c.expected) << c.what;
    }
}

TEST(AlarmMonitor, ChangedLimitsCountFromTheNextSample) {
    AlarmMonitor monitor;
    monitor.SetLimits(kChannel, Temperature(kNone, 30.0));
    EXPECT_EQ(Feed(monitor, Quantity::Temperature, {31.0}).back(), "ch3 t above 31 limit 30");

    // Raised above the value while in alarm: the next reading ends it.
    monitor.SetLimits(kChannel, Temperature(kNone, 35.0));
    EXPECT_EQ(monitor.StateOf(kChannel, Quantity::Temperature), State::Above);
    EXPECT_EQ(Feed(monitor, Quantity::Temperature, {31.0}).back(), "ch3 t normal 31");

    // Lowered under it: the next reading raises it.
    monitor.SetLimits(kChannel, Temperature(kNone, 25.0));
    EXPECT_EQ(Feed(monitor, Quantity::Temperature, {31.0}).back(), "ch3 t above 31 limit 25");

    // Switched off in alarm: the next reading is normal again.
    monitor.SetLimits(kChannel, {false, {kNone, 25.0}, {}});
    EXPECT_EQ(Feed(monitor, Quantity::Temperature, {31.0}).back(), "ch3 t normal 31");
    EXPECT_FALSE(monitor.InAlarm(kChannel));
}

TEST(AlarmMonitor, ChannelsAndQuantitiesAreWeighedApartInOrder) {
    AlarmMonitor monitor;
    monitor.SetHysteresis({1.0, 5.0});
    monitor.SetLimits(0, {true, {kNone, 8.0}, {kNone, 60.0}});
    monitor.SetLimits(9, Temperature(0.0, kNone));
    alarm_limits::SampleValues temperatures{};
    alarm_limits::SampleValues humidities{};
    temperatures[0] = 9.0;
    humidities[0] = 70.0;
    temperatures[9] = -1.0;
    EXPECT_EQ(Describe(monitor.Update(temperatures, humidities)),
              "ch1 t above 9 limit 8; ch1 rh above 70 limit 60; ch10 t below -1 limit 0");
    EXPECT_TRUE(monitor.InAlarm(0));
    EXPECT_TRUE(monitor.InAlarm(9));
    EXPECT_FALSE(monitor.InAlarm(1));

    // The hysteresis set: 7.5 is inside the 1 °C band, 56 inside the 5 % one.
    temperatures[0] = 7.5;
    humidities[0] = 56.0;
    temperatures[9] = 0.5;
    EXPECT_EQ(Describe(monitor.Update(temperatures, humidities)), "");
    temperatures[0] = 6.9;
    humidities[0] = 54.9;
    temperatures[9] = 1.1;
    EXPECT_EQ(Describe(monitor.Update(temperatures, humidities)),
              "ch1 t normal 6.9; ch1 rh normal 54.9; ch10 t normal 1.1");
}

}  // namespace
