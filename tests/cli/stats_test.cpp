// `klv7306 stats` on a small measurement file: samples a minute apart (as an
// archive-derived file holds them) across midnight, with a gap and a
// channel that holds no reading at all.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "measurementfile.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace {

constexpr double kGap = CTarvikDoc::kNoValue;
constexpr std::int32_t kFirstStamp = 1767301080;  // 2026-01-01 23:58:00 at UTC+3

class StatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CTarvikDoc doc;
        const double channel1[] = {2, 4, 4, kGap, 8};
        for (int i = 0; i < 5; ++i) {
            doc.SetTimeStamp(i, kFirstStamp + 60 * i);
            doc.Temperatures(0)[i] = channel1[i];
            doc.Temperatures(2)[i] = kGap;
            doc.Temperatures(4)[i] = 1.0;  // the wet bulb
        }
        doc.SetSampleCount(5);
        ASSERT_TRUE(measurement_file::Save("day.kr", doc, 0x15).ok);  // channels 1, 3, 5
    }

    TempWorkDir dir;
    ScopedTimeZone zone{"MSK-3"};
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(StatsTest, JsonGivesTheRangeByStampsWithOffsetsAndNulls) {
    const ToolResult local =
        RunTool({"stats", "day.kr", "--from", "2026-01-01T23:59", "--to", "2026-01-02T00:01:00",
                 "--channels", "1,3", "--format", "json"});
    ASSERT_EQ(local.exitCode, 0) << local.err;
    const std::string& out = local.out;
    EXPECT_TRUE(out.starts_with(R"({"file": "day.kr", "from": "2026-01-01T23:59:00+03:00", )"
                                R"("to": "2026-01-02T00:01:00+03:00", "channels": [)"))
        << out;
    // Samples 1..3 of channel 1: 4, 4 and the gap.
    EXPECT_TRUE(Has(out, R"({"channel": 1, "count": 2, "min": 4, "min_time": )"
                         R"("2026-01-01T23:59:00+03:00", "max": 4, "max_time": )"
                         R"("2026-01-01T23:59:00+03:00", "mean": 4, "std": 0, "mkt": )"))
        << out;
    EXPECT_TRUE(Has(out,
                    R"({"channel": 3, "count": 0, "min": null, "min_time": null, "max": null, )"
                    R"("max_time": null, "mean": null, "std": null, "mkt": null})"))
        << out;
    EXPECT_FALSE(Has(out, R"("channel": 5)"));
    EXPECT_FALSE(Has(out, "humidity"));

    // The same moments written in UTC and with another offset.
    const ToolResult offsets =
        RunTool({"stats", "day.kr", "--from", "2026-01-01T20:59Z", "--to", "2026-01-02T02:01+05:00",
                 "--channels", "1,3", "--format", "json"});
    EXPECT_EQ(offsets.out, local.out);
}

TEST_F(StatsTest, CsvHasHeaderDotDecimalsAndHumidityWithoutMkt) {
    const ToolResult tool = RunTool({"stats", "day.kr", "--wet", "5", "--format", "csv"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    std::istringstream lines(tool.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    // Header, three channels of two quantities but the wet bulb's humidity.
    ASSERT_EQ(rows.size(), 6u) << tool.out;
    EXPECT_EQ(rows[0], "channel,quantity,count,min,min_time,max,max_time,mean,std,mkt");
    EXPECT_EQ(rows[1],
              "1,temperature,4,2.0000,2026-01-01T23:58:00+03:00,8.0000,2026-01-02T00:02:00+03:00,"
              "4.5000,2.5166,4.8042");
    EXPECT_TRUE(std::regex_match(rows[2], std::regex(R"(1,humidity,4,[0-9]+\.[0-9]{4},.*,)")))
        << rows[2];
    EXPECT_EQ(rows[3], "3,temperature,0,,,,,,,");
    EXPECT_TRUE(rows[5].starts_with("5,temperature,5,1.0000,")) << rows[5];
}

TEST_F(StatsTest, TextIsAnAlignedTable) {
    const ToolResult tool = RunTool({"stats", "day.kr"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    std::istringstream lines(tool.out);
    std::vector<std::string> table;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("channel") || (!line.empty() && line[0] == ' ') ||
            std::isdigit(static_cast<unsigned char>(line[0])))
            table.push_back(line);
    ASSERT_EQ(table.size(), 4u) << tool.out;
    for (const std::string& line : table) EXPECT_EQ(line.size(), table[0].size()) << line;
    EXPECT_TRUE(Has(tool.out, "from 2026-01-01T23:58:00+03:00 to 2026-01-02T00:02:00+03:00"));
    EXPECT_TRUE(Has(table[2], " 0  ")) << table[2];  // channel 3: no values, dashes
}

// The instrument's clock was set back an hour in the middle: the range
// takes each sample by its own stamp, and says the stamps it took.
TEST_F(StatsTest, ARangeOverAClockSetBackTakesEachSampleByItsStamp) {
    CTarvikDoc doc;
    const std::int32_t offsets[] = {0, 60, 120, -3600, -3540, 180};
    for (int i = 0; i < 6; ++i) {
        doc.SetTimeStamp(i, kFirstStamp + offsets[i]);
        doc.Temperatures(0)[i] = i + 1;
    }
    doc.SetSampleCount(6);
    ASSERT_TRUE(measurement_file::Save("stepped.kr", doc, 0x1).ok);
    // 23:59:00 .. 00:00:30 holds the samples of 23:59 and 00:00 only; and
    // 22:58:30 .. 22:59:30 the one of 22:59 between them.
    const ToolResult late = RunTool({"stats", "stepped.kr", "--from", "2026-01-01T23:59", "--to",
                                     "2026-01-02T00:00:30", "--format", "json"});
    ASSERT_EQ(late.exitCode, 0) << late.err;
    EXPECT_TRUE(
        late.out.starts_with(R"({"file": "stepped.kr", "from": "2026-01-01T23:59:00+03:00", )"
                             R"("to": "2026-01-02T00:00:00+03:00", )"))
        << late.out;
    EXPECT_TRUE(Has(late.out, R"("count": 2, "min": 2,)")) << late.out;
    const ToolResult early = RunTool({"stats", "stepped.kr", "--from", "2026-01-01T22:58:30",
                                      "--to", "2026-01-01T22:59:30", "--format", "json"});
    ASSERT_EQ(early.exitCode, 0) << early.err;
    EXPECT_TRUE(Has(early.out, R"("from": "2026-01-01T22:59:00+03:00", )"
                               R"("to": "2026-01-01T22:59:00+03:00")"))
        << early.out;
    EXPECT_TRUE(Has(early.out, R"("count": 1, "min": 5,)")) << early.out;
}

// A hand-made file holding infinities: they are no values, and the JSON
// stays JSON however large the figures.
TEST_F(StatsTest, InfinitiesAreNoValuesAndJsonHasNoInfinity) {
    CTarvikDoc doc;
    const double channel1[] = {1, std::numeric_limits<double>::infinity(), 2};
    const double channel2[] = {0, 1.7e308, 1.7e308};  // whose sums overflow
    for (int i = 0; i < 3; ++i) {
        doc.SetTimeStamp(i, kFirstStamp + 60 * i);
        doc.Temperatures(0)[i] = channel1[i];
        doc.Temperatures(1)[i] = channel2[i];
    }
    doc.SetSampleCount(3);
    ASSERT_TRUE(measurement_file::Save("hand.kr", doc, 0x3).ok);
    const ToolResult tool = RunTool({"stats", "hand.kr", "--format", "json"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_TRUE(Has(tool.out, R"({"channel": 1, "count": 2, "min": 1,)")) << tool.out;
    EXPECT_TRUE(Has(tool.out, R"("mean": 1.5, "std": 0.7071067811865476,)")) << tool.out;
    EXPECT_TRUE(Has(tool.out, R"({"channel": 2, "count": 3,)")) << tool.out;
    EXPECT_TRUE(Has(tool.out, R"("mean": null, "std": null, "mkt": )")) << tool.out;
    EXPECT_FALSE(Has(tool.out, "inf")) << tool.out;
    EXPECT_FALSE(Has(tool.out, "nan")) << tool.out;
}

TEST_F(StatsTest, WrongArgumentsExitTwoAndUnreadableFilesOne) {
    WriteFileBytes("bad.kr", {'K', 'R', 0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {{"stats"}, 2, "expected FILE.kr"},
        {{"stats", "day.kr", "--from", "2026-01-01 23:59"}, 2, "--from: expected"},
        {{"stats", "day.kr", "--to", "2026-02-30T10:00"}, 2, "--to: expected"},
        {{"stats", "day.kr", "--from", "2026-01-02T00:00", "--to", "2026-01-01T00:00"},
         2,
         "later than"},
        {{"stats", "day.kr", "--channels", "1,11"}, 2, "--channels"},
        {{"stats", "day.kr", "--channels", "2"}, 2, "channel 2 is not in day.kr"},
        {{"stats", "day.kr", "--wet", "4"}, 2, "channel 4 is not in day.kr"},
        {{"stats", "day.kr", "--coef", "0.8"}, 2, "need --wet"},
        {{"stats", "day.kr", "--wet", "5", "--pressure", "5"}, 2, "--pressure"},
        {{"stats", "day.kr", "--format", "xml"}, 2, "--format"},
        {{"stats", "day.kr", "other.kr"}, 2, "expected one file"},
        {{"stats", "missing.kr"}, 1, "missing.kr: No such file or directory"},
        {{"stats", "bad.kr"}, 1, "Ошибка файла"},
    };
    for (const Case& c : cases) {
        const ToolResult tool = RunTool(c.args);
        EXPECT_EQ(tool.exitCode, c.exitCode) << c.says;
        EXPECT_TRUE(Has(tool.err, c.says)) << tool.err;
        EXPECT_TRUE(tool.out.empty()) << tool.out;
    }
}

}  // namespace
