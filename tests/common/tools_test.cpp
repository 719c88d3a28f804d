#include "tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "testsupport.h"

namespace {

TEST(ToolsHumidity, SaturationPressureMatchesReferenceValues) {
    const CTools tools;
    EXPECT_NEAR(tools.SaturationPressure(0.0), 6.1165, 5e-5);
    EXPECT_NEAR(tools.SaturationPressure(20.0), 23.3995, 5e-5);
    EXPECT_NEAR(tools.SaturationPressure(25.0), 31.7057, 5e-5);
}

TEST(ToolsHumidity, RelativeHumidityMatchesReferenceValuesAndLimits) {
    struct Case {
        double dry, wet, coefficient, pressure, expected;
    };
    const Case cases[] = {
        {20, 15, 0.7, 1000, 57.97}, {25, 20, 0.7, 1000, 62.76},
        {20, 15, 0.8, 1013, 55.61}, {30, 10, 0.7, 1000, 0.0},  // e below zero is limited to 0
        {15, 20, 0.7, 1000, 100.0},                            // wet above dry is limited to 100
    };
    const CTools tools;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dry << "/" << c.wet);
        EXPECT_NEAR(tools.RelativeHumidity(c.dry, c.wet, c.coefficient, c.pressure), c.expected,
                    0.005);
    }
    EXPECT_EQ(tools.RelativeHumidity(20, 20, 0.7, 1000), 100.0);
}

TEST(ToolsHumidity, NoValueMarkerGivesNotANumber) {
    const CTools tools;
    EXPECT_TRUE(std::isnan(tools.SaturationPressure(-1000.0)));
    EXPECT_TRUE(std::isnan(tools.RelativeHumidity(-1000.0, 15, 0.7, 1000)));
    EXPECT_TRUE(std::isnan(tools.RelativeHumidity(20, -1000.0, 0.7, 1000)));
}

TEST(ToolsParseDecimal, AcceptsAndRefusesAsTheDialogsExpect) {
    struct Case {
        const char* text;
        bool accepted;
        float value;
    };
    const Case cases[] = {
        {"12.5", true, 12.5f},   {"  -0.7", true, -0.7f},
        {"-.5", true, -0.5f},    {"5.", true, 5.0f},
        {"     7", true, 7.0f},                                    // five spaces are skipped
        {"0.125", true, 0.125f}, {"16777217", true, 16777216.0f},  // single precision throughout
        {"      7", false, 0},                                     // the sixth space is not a digit
        {".5", false, 0},        {"", false, 0},
        {"   ", false, 0},       {"1e5", false, 0},
        {"1,5", false, 0},       {"1.5 ", false, 0},
        {"+1", false, 0},        {"1.2.3", false, 0},
        {"--1", false, 0},       {"1-2", false, 0},
        {"\xd0\x9a", false, 0},
    };
    const CTools tools;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        float value = 99.0f;
        ASSERT_EQ(tools.ParseDecimal(c.text, &value), c.accepted);
        if (c.accepted) {
            EXPECT_FLOAT_EQ(value, c.value);
        }
    }
}

TEST(ToolsParseDecimal, LoneMinusIsNegativeZero) {
    float value = 1.0f;
    ASSERT_TRUE(CTools().ParseDecimal("-", &value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(std::signbit(value));
}

TEST(ToolsText, DecimalCommaChangesOnlyTheFirstCountBytes) {
    const CTools tools;
    char text[] = "1.5;2.25.";
    tools.DecimalComma(text, 6);
    EXPECT_STREQ(text, "1,5;2,25.");
    tools.DecimalComma(text, 0);
    tools.DecimalComma(text, -4);
    EXPECT_STREQ(text, "1,5;2,25.");
}

TEST(ToolsText, TimeStampTextIsLocalTimeWithTrailingSpace) {
    const ScopedTimeZone moscow("MSK-3");
    FakeClock clock(1797228303);  // 2026-12-14 06:05:03 UTC
    const CTools tools(clock);
    EXPECT_EQ(tools.TimeStampText(), "09:05:03 ");
    clock.now = 1797282000;  // 21:00:00 UTC, midnight in Moscow
    EXPECT_EQ(tools.TimeStampText(), "00:00:00 ");
}

TEST(ToolsText, TimeTextReadsStampsAsUnsigned) {
    const ScopedTimeZone utc("UTC0");
    EXPECT_EQ(CTools::TimeText(1797228303), "06:05:03 ");
    // 0x80000000 is 2038-01-19 03:14:08; read as signed it would be 1901.
    EXPECT_EQ(CTools::TimeText(INT32_MIN), "03:14:08 ");
    EXPECT_EQ(CTools::TimeText(-1), "06:28:15 ");  // 2106-02-07
}

TEST(ToolsText, CommaNumberHasFourDecimalsAndComma) {
    EXPECT_EQ(CTools::CommaNumber(23.5), "23,5000");
    EXPECT_EQ(CTools::CommaNumber(-1000.0), "-1000,0000");
    EXPECT_EQ(CTools::CommaNumber(1.23456), "1,2346");
    EXPECT_EQ(CTools::CommaNumber(0.0), "0,0000");
}

}  // namespace
