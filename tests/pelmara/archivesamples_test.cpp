#include "archivesamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "clock.h"
#include "measurementfile.h"
#include "tarvikdoc.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
constexpr double kNo = CTarvikDoc::kNoValue;

// t0..t5: second, minute, hour, day, year of the century, month.
using Stamp = ArchiveRecord::TimeStamp;
constexpr Stamp kNoon = {0, 0, 12, 15, 26, 12};  // 15.12.2026 12:00:00
constexpr Stamp kNoonTen = {0, 10, 12, 15, 26, 12};
constexpr std::int32_t kNoonEpoch = 1797336000;  // that noon in UTC

ArchiveRecord TenChannel(Stamp stamp, int channel, float value) {
    ArchiveRecord record;
    record.stamp = stamp;
    record.firstChannel = channel;
    record.valueCount = 1;
    record.values[0] = value;
    return record;
}

ArchiveRecord EightChannel(Stamp stamp, float first) {
    ArchiveRecord record;
    record.stamp = stamp;
    record.valueCount = ArchiveRecord::kValues8;
    for (int k = 0; k < record.valueCount; ++k)
        record.values[static_cast<std::size_t>(k)] = first + static_cast<float>(k);
    return record;
}

ArchiveSamples Convert(ArchiveDevice device, const std::vector<ArchiveRecord>& records) {
    ArchiveSamples samples;
    samples.BeginRun(device);
    std::int64_t number = 0;
    for (const auto& record : records) samples.Add(record, number++);
    samples.ClosePending();
    return samples;
}

class ArchiveSamplesTest : public ::testing::Test {
protected:
    ScopedTimeZone utc{"UTC"};
    TempWorkDir work;
};

TEST_F(ArchiveSamplesTest, GroupsBecomeSamplesWithTheNoValueMarkerWhereNothingWasRead) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto samples = Convert(ArchiveDevice::Klv7306,
                                 {TenChannel(kNoon, 1, 21.5f), TenChannel(kNoon, 3, -1.25f),
                                  TenChannel(kNoon, 11, 5.0f),    // no channel of the store
                                  TenChannel(kNoon, 0, 5.0f),     // no channel at all
                                  TenChannel(kNoon, 1, 22.0f),    // replaces channel 1
                                  TenChannel(kNoonTen, 2, -1000.0f),  // the instrument's no value
                                  TenChannel(kNoonTen, 4, -1500.0f), TenChannel(kNoonTen, 5, nan),
                                  TenChannel(kNoonTen, 10, 9.75f)});
    ASSERT_EQ(samples.Samples().size(), 2u);
    const auto& first = samples.Samples()[0];
    EXPECT_EQ(first.stamp, kNoonEpoch);
    EXPECT_EQ(first.values, (std::array<double, 10>{22.0, kNo, -1.25, kNo, kNo, kNo, kNo, kNo, kNo,
                                                    kNo}));
    const auto& second = samples.Samples()[1];
    EXPECT_EQ(second.stamp, kNoonEpoch + 600);
    EXPECT_EQ(second.values, (std::array<double, 10>{kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo,
                                                     9.75}));
    EXPECT_TRUE(samples.SkippedGroups().empty());
}

TEST_F(ArchiveSamplesTest, EveryEightChannelRecordIsASampleOfChannelsOneToEight) {
    // Two records with one stamp are still two samples, as they are two lines.
    const auto samples = Convert(ArchiveDevice::Klv7306_8,
                                 {EightChannel(kNoon, 10.0f), EightChannel(kNoon, 20.0f)});
    ASSERT_EQ(samples.Samples().size(), 2u);
    EXPECT_EQ(samples.Samples()[1].values,
              (std::array<double, 10>{20, 21, 22, 23, 24, 25, 26, 27, kNo, kNo}));
}

TEST_F(ArchiveSamplesTest, GroupsWithoutAFileTimeAreLeftOutAndNamed) {
    struct Case {
        const char* what;
        Stamp stamp;
        std::optional<ArchiveSamples::Skip> skip;  // nothing: kept
        std::uint32_t stamp32 = 0;                 // the kept sample's stamp, read unsigned
    };
    const Case cases[] = {
        {"month 0", {0, 0, 12, 15, 26, 0}, ArchiveSamples::Skip::NoDate},
        {"day 32", {0, 0, 12, 32, 26, 1}, ArchiveSamples::Skip::NoDate},
        {"29 February of a common year", {0, 0, 12, 29, 27, 2}, ArchiveSamples::Skip::NoDate},
        {"second 60", {60, 0, 12, 15, 26, 12}, ArchiveSamples::Skip::NoDate},
        {"past 2038 still fits 32 bits read unsigned", {0, 0, 0, 1, 40, 1}, std::nullopt,
         2208988800u},
        {"past 2106 does not", {0, 0, 0, 1, 110, 1}, ArchiveSamples::Skip::OutOfRange},
        {"a year byte above 127 is before 1970", {0, 0, 0, 1, -128, 1},
         ArchiveSamples::Skip::OutOfRange},
    };
    for (const Case& c : cases) {
        const auto samples = Convert(ArchiveDevice::Klv7306,
                                     {TenChannel(kNoon, 1, 1.0f), TenChannel(c.stamp, 1, 2.0f),
                                      TenChannel(c.stamp, 2, 3.0f), TenChannel(kNoonTen, 1, 4.0f)});
        if (c.skip) {
            ASSERT_EQ(samples.Samples().size(), 2u) << c.what;
            ASSERT_EQ(samples.SkippedGroups().size(), 1u) << c.what;
            EXPECT_EQ(samples.SkippedGroups()[0].record, 1) << c.what;  // the group's first
            EXPECT_EQ(samples.SkippedGroups()[0].reason, *c.skip) << c.what;
            EXPECT_EQ(samples.Samples()[1].values[0], 4.0) << c.what;
        } else {
            ASSERT_EQ(samples.Samples().size(), 3u) << c.what;
            EXPECT_EQ(static_cast<std::uint32_t>(samples.Samples()[1].stamp), c.stamp32) << c.what;
        }
    }
}

TEST_F(ArchiveSamplesTest, TheFileIsWhatTarvikSavesForThatStore) {
    const auto samples =
        Convert(ArchiveDevice::Klv7306, {TenChannel(kNoon, 3, 21.5f), TenChannel(kNoonTen, 5, 7.0f),
                                         TenChannel(kNoonTen, 3, -2.0f)});
    std::vector<std::string> written;
    ASSERT_TRUE(samples.Write("archive.kr", written).ok);
    EXPECT_EQ(written, std::vector<std::string>{"archive.kr"});

    CTarvikDoc doc;
    CTarvikDoc::ChannelValues first{}, second{};
    first.fill(kNo);
    second.fill(kNo);
    first[2] = 21.5;
    second[2] = -2.0;
    second[4] = 7.0;
    doc.SetTimeStamp(0, kNoonEpoch);
    doc.StoreTemperatures(0, 0x3FF, first);
    doc.SetTimeStamp(1, kNoonEpoch + 600);
    doc.StoreTemperatures(1, 0x3FF, second);
    doc.SetSampleCount(2);
    // Channels 3 and 5 hold a value: the mask Tarvik's save would be given.
    EXPECT_EQ(ReadFileBytes("archive.kr"), measurement_file::Serialize(doc, 0b10100));
}

TEST_F(ArchiveSamplesTest, MoreGroupsThanTheStoreHoldsGoOnInNumberedFiles) {
    ArchiveSamples samples;
    samples.BeginRun(ArchiveDevice::Klv7306);
    const int total = ArchiveSamples::kSamplesPerFile + 2;
    for (int i = 0; i < total; ++i) {
        const Stamp stamp = {static_cast<std::int8_t>(i % 60), static_cast<std::int8_t>(i / 60 % 60),
                             static_cast<std::int8_t>(i / 3600 % 24),
                             static_cast<std::int8_t>(1 + i / 86400), 26, 12};
        samples.Add(TenChannel(stamp, 1 + i % 2, static_cast<float>(i % 100)), i);
    }
    samples.ClosePending();
    ASSERT_EQ(samples.Samples().size(), static_cast<std::size_t>(total));

    std::vector<std::string> written;
    ASSERT_TRUE(samples.Write("day.kr", written).ok);
    EXPECT_EQ(written, (std::vector<std::string>{"day.kr", "day-2.kr"}));
    FakeClock clock(0);
    CTarvikDoc doc;
    ASSERT_TRUE(measurement_file::Open("day.kr", doc, clock).ok);
    EXPECT_EQ(doc.SampleCount(), ArchiveSamples::kSamplesPerFile);
    ASSERT_TRUE(measurement_file::Open("day-2.kr", doc, clock).ok);
    ASSERT_EQ(doc.SampleCount(), 2);
    // Samples 86399 and 86400: 1 December + 86399 s, then the next day's midnight.
    EXPECT_EQ(doc.TimeStamps()[0], 1796083200 + 86399);
    EXPECT_EQ(doc.Temperatures(1)[0], 99.0);  // channel 2 of an odd sample
    EXPECT_EQ(doc.Temperatures(0)[1], 0.0);   // channel 1, sample 86400
}

TEST(ArchiveSamplesNames, PartsAreNumberedBeforeTheSuffix) {
    EXPECT_EQ(ArchiveSamples::PartName("a/day.kr", 1), "a/day.kr");
    EXPECT_EQ(ArchiveSamples::PartName("a/day.kr", 3), "a/day-3.kr");
    EXPECT_EQ(ArchiveSamples::PartName("a.kr/day", 2), "a.kr/day-2");
    EXPECT_EQ(ArchiveSamples::PartName(".kr", 2), ".kr-2");
}

}  // namespace
