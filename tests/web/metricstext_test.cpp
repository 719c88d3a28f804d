#include "metricstext.h"

#include <gtest/gtest.h>

namespace {

using web::LiveSnapshot;

// A device name with every character the format escapes; channel 1 above
// its limit, channel 3 with a humidity, channel 2 without a reading.
LiveSnapshot Sample() {
    LiveSnapshot s;
    s.device = "lab \"1\"\\west\nroom";
    s.up = true;
    s.samples = 42;
    s.exchangeFailures = 3;
    s.pollingPeriod = 10;
    s.lastSampleTime = 1797379200;
    s.withHumidity = true;
    s.channels[0].temperature = 21.299999237060547;  // 21.3 as the instrument's single float
    s.channels[0].temperatureAlarm = 1;
    s.channels[2].temperature = -7.125;
    s.channels[2].humidity = 64.25;
    s.channels[2].absoluteHumidity = 2.412345678;
    s.channels[2].humidityAlarm = 0;
    return s;
}

TEST(MetricsText, EscapedLabelsBaseUnitsAndOneHeaderPerFamily) {
    const std::string device = R"(device="lab \"1\"\\west\nroom")";
    EXPECT_EQ(
        web::MetricsText(Sample(), 1797379200 + 5),
        "# HELP klv7306_up Whether the instrument answers (1) or not (0).\n"
        "# TYPE klv7306_up gauge\n"
        "klv7306_up{" +
            device +
            "} 1\n"
            "# HELP klv7306_samples_total Samples stored since the start.\n"
            "# TYPE klv7306_samples_total counter\n"
            "klv7306_samples_total{" +
            device +
            "} 42\n"
            "# HELP klv7306_exchange_failures_total Exchanges with the instrument that gave no "
            "valid reply.\n"
            "# TYPE klv7306_exchange_failures_total counter\n"
            "klv7306_exchange_failures_total{" +
            device +
            "} 3\n"
            "# HELP klv7306_last_sample_timestamp_seconds Time of the latest stored sample, Unix "
            "seconds.\n"
            "# TYPE klv7306_last_sample_timestamp_seconds gauge\n"
            "klv7306_last_sample_timestamp_seconds{" +
            device +
            "} 1797379200\n"
            "# HELP klv7306_temperature_celsius Temperature of the channel in the latest sample.\n"
            "# TYPE klv7306_temperature_celsius gauge\n"
            "klv7306_temperature_celsius{" +
            device +
            ",channel=\"1\"} 21.3\n"
            "klv7306_temperature_celsius{" +
            device +
            ",channel=\"3\"} -7.125\n"
            "# HELP klv7306_relative_humidity_ratio Relative humidity of the channel in the "
            "latest sample, 0 to 1.\n"
            "# TYPE klv7306_relative_humidity_ratio gauge\n"
            "klv7306_relative_humidity_ratio{" +
            device +
            ",channel=\"3\"} 0.6425\n"
            "# HELP klv7306_absolute_humidity_grams_per_cubic_meter Absolute humidity of the "
            "channel in the latest sample, grams of water vapour per cubic metre.\n"
            "# TYPE klv7306_absolute_humidity_grams_per_cubic_meter gauge\n"
            "klv7306_absolute_humidity_grams_per_cubic_meter{" +
            device +
            ",channel=\"3\"} 2.4123\n"
            "# HELP klv7306_alarm_state Alarm state of a channel with limits: -1 below, 0 "
            "normal, 1 above.\n"
            "# TYPE klv7306_alarm_state gauge\n"
            "klv7306_alarm_state{" +
            device +
            ",channel=\"1\",quantity=\"temperature\"} 1\n"
            "klv7306_alarm_state{" +
            device + ",channel=\"3\",quantity=\"humidity\"} 0\n");
}

// The readings of a sample older than three periods and a second are no
// current values: their lines go (Prometheus marks the series stale), the
// link, the counters and the alarm states stay.
TEST(MetricsText, ReadingsOfAStaleSampleHaveNoLine) {
    LiveSnapshot s = Sample();
    s.channels[4].dewPoint = 3.5;
    const std::int64_t last = *s.lastSampleTime;
    const std::string fresh = web::MetricsText(s, last + 31);
    EXPECT_NE(fresh.find("klv7306_temperature_celsius{"), std::string::npos);
    EXPECT_NE(fresh.find("klv7306_dew_point_celsius{device=\"lab \\\"1\\\"\\\\west\\nroom\","
                         "channel=\"5\"} 3.5\n"),
              std::string::npos)
        << fresh;

    const std::string stale = web::MetricsText(s, last + 32);
    for (const char* gone : {"klv7306_temperature_celsius", "klv7306_relative_humidity_ratio",
                             "klv7306_dew_point_celsius", "klv7306_absolute_humidity"})
        EXPECT_EQ(stale.find(gone), std::string::npos) << gone;
    for (const char* kept : {"klv7306_up{", "klv7306_samples_total{", "klv7306_alarm_state{",
                             "klv7306_last_sample_timestamp_seconds{"})
        EXPECT_NE(stale.find(kept), std::string::npos) << kept;

    LiveSnapshot none;  // before the first sample
    none.device = "COM1";
    EXPECT_EQ(web::MetricsText(none, 0).find("celsius"), std::string::npos);
    EXPECT_NE(web::MetricsText(none, 0).find("klv7306_up{device=\"COM1\"} 0\n"), std::string::npos);
}

TEST(MetricsText, ValuesCarryNoMoreDigitsThanMeasured) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {21.299999237060547, 4, "21.3"}, {-0.00001, 4, "0"},
        {0.6425, 6, "0.6425"},           {100.0 / 100.0, 6, "1"},
        {-1234.56789, 4, "-1234.5679"},  {0.7721126216881599, 6, "0.772113"},
    };
    for (const auto& c : cases) EXPECT_EQ(web::ValueText(c.value, c.decimals), c.text) << c.value;
}

}  // namespace
