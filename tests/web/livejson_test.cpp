/*
 * Checks what the web pages are fed: the JSON of the current readings and of the history, the
 * thinning that bounds a long series, the recorder behind it and the parsing of listen addresses.
 * Snapshots are filled by hand, turned into text and parsed back, so the checks are on values and
 * not on layout. History goes from recorder to view to snapshot before it is written out. The time
 * is passed in, which keeps freshness and history windows independent of the real clock.
 */
#include "livejson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "historythinning.h"
#include "listenaddress.h"
#include "livehistory.h"

namespace {

using nlohmann::json;

constexpr std::int64_t kNow = 1797379200;
// NaN marks a missing reading. It never compares equal, even to itself, so the tests look for null
// in the JSON.
const float kNone = std::numeric_limits<float>::quiet_NaN();

// Every channel is blanked first and only index 0 is then set, so a history built from these
// points has values for channel 1 alone.
web::HistoryPoint Point(std::int64_t time, float temperature, float humidity = kNone,
                        float dewPoint = kNone) {
    web::HistoryPoint point;
    point.time = time;
    point.temperatures.fill(kNone);
    point.humidities.fill(kNone);
    point.dewPoints.fill(kNone);
    point.temperatures[0] = temperature;
    point.humidities[0] = humidity;
    point.dewPoints[0] = dewPoint;
    return point;
}

TEST(LiveJson, CurrentGivesEveryChannelWithNullWhereNoReading) {
    web::LiveSnapshot s;
    s.device = "cold room";
    s.up = true;
    s.samples = 7;
    s.lastSampleTime = kNow;
    s.withHumidity = true;
    // The red byte is the lowest in a COLORREF, so the order is turned round for the page:
    // 0x804020 has blue 80, green 40 and red 20 and comes out as "#204080".
    s.colours[0] = 0x0000FF;  // COLORREF red
    s.colours[1] = 0x804020;
    // This is the float nearest 21.3 widened to double. Rounding to four decimals must give 21.3
    // exactly, without the float's tail.
    s.channels[0].temperature = 21.299999237060547;
    s.channels[0].temperatureAlarm = -1;
    s.channels[1].humidity = 55.5;
    s.channels[1].dewPoint = 11.48412345;
    s.channels[1].absoluteHumidity = 10.3;

    json current = json::parse(web::CurrentJson(s, kNow));
    EXPECT_EQ(current["device"], "cold room");
    EXPECT_EQ(current["up"], true);
    EXPECT_EQ(current["fresh"], true);
    EXPECT_EQ(current["samples"], 7);
    EXPECT_EQ(current["lastSampleTime"], kNow);
    ASSERT_EQ(current["channels"].size(), 10u);
    // A reference into `current`, good only until `current` is assigned again; the later checks
    // index afresh.
    const json& one = current["channels"][0];
    EXPECT_EQ(one["channel"], 1);
    EXPECT_EQ(one["temperature"], 21.3);
    EXPECT_TRUE(one["humidity"].is_null());
    EXPECT_TRUE(one["dewPoint"].is_null());
    EXPECT_TRUE(one["absoluteHumidity"].is_null());
    EXPECT_EQ(one["temperatureAlarm"], -1);
    // An alarm that was not set is null, which keeps it apart from a real state such as the -1
    // above.
    EXPECT_TRUE(one["humidityAlarm"].is_null());
    EXPECT_EQ(one["colour"], "#ff0000");
    EXPECT_EQ(current["channels"][1]["colour"], "#204080");
    EXPECT_EQ(current["channels"][1]["humidity"], 55.5);
    EXPECT_EQ(current["channels"][1]["dewPoint"], 11.4841);  // the four decimals
    EXPECT_EQ(current["channels"][1]["absoluteHumidity"], 10.3);
    EXPECT_TRUE(current["linkEnd"].is_null());  // running

    // Long after: the link's state stays, the readings go.
    current = json::parse(web::CurrentJson(s, kNow + 60));
    // An age of 0 s counts as fresh and one of 60 s does not; where the limit lies between them is
    // not fixed here. The alarm state outlives the reading it came from.
    EXPECT_EQ(current["fresh"], false);
    EXPECT_TRUE(current["channels"][0]["temperature"].is_null());
    EXPECT_EQ(current["channels"][0]["temperatureAlarm"], -1);

    // A device name that is no UTF-8 still gives valid JSON.
    s.device = "lab\xff";
    // The byte 0xFF occurs nowhere in UTF-8, and the JSON library by default throws when it writes
    // such a string, so CurrentJson has to deal with it beforehand.
    EXPECT_NO_THROW(json::parse(web::CurrentJson(s, kNow)));
}

// A day of one value a second with a single-sample spike and dip: thinned to
// the bound, in time order, with both extremes still there.
TEST(LiveJson, ThinningKeepsASpike) {
    // Times start at 0 with a step of 1, so an index is also a time. The ordinary values stay
    // within 20.000 to 20.006, which leaves the two planted points as the clear extremes.
    std::vector<web::SeriesPoint> series;
    for (std::int64_t t = 0; t < 86400; ++t)
        series.emplace_back(t, 20.0 + 0.001 * static_cast<double>(t % 7));
    series[40001].second = 50.0;
    series[70003].second = -10.0;
    const auto thinned = web::ThinSeries(series, 2000);
    ASSERT_LE(thinned.size(), 2000u);
    // A lower bound as well, so that thinning down to little more than the extremes would not
    // pass.
    EXPECT_GE(thinned.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(thinned.begin(), thinned.end()));
    // Time and value must both match, so thinning has to pick original points; an average over a
    // bucket would fail.
    EXPECT_NE(std::find(thinned.begin(), thinned.end(), web::SeriesPoint{40001, 50.0}),
              thinned.end());
    EXPECT_NE(std::find(thinned.begin(), thinned.end(), web::SeriesPoint{70003, -10.0}),
              thinned.end());
    // Within the bound nothing is dropped.
    const std::vector<web::SeriesPoint> few(series.begin(), series.begin() + 2000);
    // The bound is inclusive: exactly 2000 points come back unchanged.
    EXPECT_EQ(web::ThinSeries(few, 2000), few);
}

TEST(LiveJson, HistoryGivesTheLastMinutesPerChannel) {
    web::HistoryRecorder recorder;
    // Two hours of points, twice what is asked for below, so the older half must be cut off.
    for (std::int64_t t = kNow - 7200; t <= kNow; t += 2)
        recorder.Append(Point(t, t == kNow - 1800 ? 99.0f : 20.5f, 60.0f, 12.25f));
    web::LiveSnapshot s;
    s.withHumidity = true;
    s.history = recorder.View();

    const json history = json::parse(web::HistoryJson(s, 60, kNow));
    EXPECT_EQ(history["minutes"], 60);
    ASSERT_EQ(history["channels"].size(), 1u);  // channel 1 alone has values
    const json& channel = history["channels"][0];
    EXPECT_EQ(channel["channel"], 1);
    // Both ends of the window count: 3600 / 2 + 1 = 1801. Index 900 is then kNow - 3600 + 1800,
    // the moment of the 99.0 spike.
    ASSERT_EQ(channel["temperature"].size(), 1801u);  // kNow - 3600 .. kNow every 2 s
    EXPECT_EQ(channel["temperature"][0][0], kNow - 3600);
    EXPECT_EQ(channel["temperature"][900][1], 99.0);
    EXPECT_EQ(channel["humidity"].size(), 1801u);
    ASSERT_EQ(channel["dewPoint"].size(), 1801u);
    EXPECT_EQ(channel["dewPoint"][0][1], 12.25);

    // A day asked of a day's store: thinned, the spike kept.
    web::HistoryRecorder day;
    // 86400 points, all inside the 1440 minutes asked for, so the shorter result comes from
    // thinning and not from the window.
    for (std::int64_t t = kNow - 86399; t <= kNow; ++t)
        day.Append(Point(t, t == kNow - 5000 ? -40.0f : 20.0f));
    s.history = day.View();
    s.withHumidity = false;
    const json thinned = json::parse(web::HistoryJson(s, 1440, kNow));
    const json& temperatures = thinned["channels"][0]["temperature"];
    EXPECT_LE(temperatures.size(), 2000u);
    EXPECT_NE(
        std::find(temperatures.begin(), temperatures.end(), json::array({kNow - 5000, -40.0})),
        temperatures.end());
    // Without humidity the keys are left out altogether, not given as null or as empty arrays.
    EXPECT_FALSE(thinned["channels"][0].contains("humidity"));
    EXPECT_FALSE(thinned["channels"][0].contains("dewPoint"));
}

// A view once handed out never changes, and the recorder keeps one day.
TEST(LiveJson, HistoryViewsStayAsTakenAndADayIsKept) {
    web::HistoryRecorder recorder;
    for (int i = 0; i < 300; ++i) recorder.Append(Point(i, 1.0f));
    const web::HistoryView taken = recorder.View();
    // The values change from 1 to 2 after the view is taken, so a later point leaking into it
    // would show up in the count of twos.
    for (int i = 300; i < 90000; ++i) recorder.Append(Point(i, 2.0f));
    EXPECT_EQ(taken.Size(), 300u);
    std::size_t twos = 0;
    taken.ForEachSince(0, [&](const web::HistoryPoint& p) { twos += p.temperatures[0] == 2.0f; });
    EXPECT_EQ(twos, 0u);

    const std::size_t kept = recorder.View().Size();
    // With one point a second, a day is 86400 points. Old points go by whole chunks, so the count
    // may miss that figure by a chunk or so.
    EXPECT_GE(kept, 86400u - web::HistoryRecorder::kChunkPoints);
    EXPECT_LE(kept, 86400u + 2 * web::HistoryRecorder::kChunkPoints);  // whole chunks
    recorder.Clear();
    EXPECT_EQ(recorder.View().Size(), 0u);
}

TEST(ListenAddress, Forms) {
    // A bare port means loopback with explicitHost false. Ports run from 1 to 65535, and an IPv6
    // host needs brackets, since in "::1:9730" the port could not be told from the address.
    const struct {
        const char* text;
        const char* host;  // null: refused
        int port;
        bool explicitHost;
    } cases[] = {
        {"9730", "127.0.0.1", 9730, false},    {"0.0.0.0:9730", "0.0.0.0", 9730, true},
        {"[::]:9730", "::", 9730, true},       {"[::1]:80", "::1", 80, true},
        {"localhost:1", "localhost", 1, true}, {"0", nullptr, 0, false},
        {"65536", nullptr, 0, false},          {"97x0", nullptr, 0, false},
        {":9730", nullptr, 0, false},          {"::1:9730", nullptr, 0, false},
        {"[::1]", nullptr, 0, false},          {"", nullptr, 0, false},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message found in it belongs to this refusal.
        std::string error;
        const auto address = web::ParseListenAddress(c.text, &error);
        if (c.host == nullptr) {
            EXPECT_FALSE(address) << c.text;
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        ASSERT_TRUE(address) << c.text << ": " << error;
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->explicitHost, c.explicitHost);
    }
    // Authority puts back the brackets that parsing took off the host. The error pointer may be
    // null, at least when the text is valid.
    EXPECT_EQ(web::ParseListenAddress("[::]:9730", nullptr)->Authority(), "[::]:9730");
}

TEST(ListenAddress, LoopbackAndWildcard) {
    // Loopback covers all of 127.x.x.x, but "127.example.org" is a name that may resolve anywhere,
    // so a look at the first characters is not enough. A wildcard address is not loopback, as it
    // takes in the other interfaces too.
    const struct {
        const char* host;
        bool loopback;
        bool wildcard;
    } cases[] = {
        {"127.0.0.1", true, false},    {"127.1.2.3", true, false},        {"::1", true, false},
        {"localhost", true, false},    {"0.0.0.0", false, true},          {"::", false, true},
        {"192.168.1.5", false, false}, {"127.example.org", false, false}, {"fe80::1", false, false},
    };
    for (const auto& c : cases) {
        // Built directly, without the parser, so only the host text decides the outcome.
        const web::ListenAddress address{c.host, 9730, true};
        EXPECT_EQ(address.Loopback(), c.loopback) << c.host;
        EXPECT_EQ(address.Wildcard(), c.wildcard) << c.host;
    }
}

}  // namespace
