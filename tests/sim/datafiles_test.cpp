// The readings and archive text files of the simulator's command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "simulator.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = KLV_SIM_FIXTURES;

void WriteText(const fs::path& path, const std::string& text) {
    WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(SimulatorFiles, ReadingsFileSkipsCommentsAndBlankLines) {
    std::vector<sim::Readings> readings;
    std::string error;
    ASSERT_TRUE(sim::LoadReadings(kFixtures + "/readings.txt", &readings, &error)) << error;
    ASSERT_EQ(readings.size(), 2u);
    sim::Readings first{};
    first[0] = 21.5f;
    first[2] = -3.25f;
    first[7] = 5000.0f;
    EXPECT_EQ(readings[0], first);
    sim::Readings second{};
    second[9] = 17.0f;
    EXPECT_EQ(readings[1], second);
}

TEST(SimulatorFiles, ArchiveFilesOfBothModels) {
    std::vector<sim::ArchiveRecord> ten;
    std::string error;
    ASSERT_TRUE(
        sim::LoadArchive(kFixtures + "/archive7306.txt", sim::DeviceType::Klv7306, &ten, &error))
        << error;
    ASSERT_EQ(ten.size(), 3u);
    EXPECT_EQ(ten[0].time, (std::array<std::int8_t, 6>{30, 5, 14, 12, 11, 7}));
    EXPECT_EQ(ten[1].channel, 3);
    EXPECT_EQ(ten[1].values[0], -1.25f);
    EXPECT_EQ(ten[2].time[5], -7);
    EXPECT_EQ(ten[2].channel, 13);

    std::vector<sim::ArchiveRecord> eight;
    ASSERT_TRUE(sim::LoadArchive(kFixtures + "/archive7306-8.txt", sim::DeviceType::Klv7306_8,
                                 &eight, &error))
        << error;
    ASSERT_EQ(eight.size(), 2u);
    EXPECT_EQ(eight[0].values,
              (std::array<float, 8>{20.5f, 21, 21.5f, 22, 22.5f, 23, 23.5f, -128}));
    EXPECT_EQ(eight[1].time[1], 1);

    // Each model's layout is refused by the other's loader, naming the line.
    EXPECT_FALSE(
        sim::LoadArchive(kFixtures + "/archive7306-8.txt", sim::DeviceType::Klv7306, &ten, &error));
    EXPECT_NE(error.find("archive7306-8.txt:2: expected 8 fields"), std::string::npos) << error;
    EXPECT_EQ(ten.size(), 3u);  // untouched on failure
}

struct BadFileCase {
    const char* name;
    const char* content;
    sim::DeviceType device;  // Klv7306 with readings: the readings loader
    bool readings;
    const char* error;  // expected part of the error, after the file name
};

class SimulatorBadFiles : public testing::TestWithParam<BadFileCase> {};

TEST_P(SimulatorBadFiles, RefusedWithTheLineNumber) {
    const BadFileCase& bad = GetParam();
    TempWorkDir dir;
    const fs::path path = dir.Path() / "data.txt";
    WriteText(path, bad.content);
    std::string error;
    if (bad.readings) {
        std::vector<sim::Readings> readings;
        EXPECT_FALSE(sim::LoadReadings(path.string(), &readings, &error));
        EXPECT_TRUE(readings.empty());
    } else {
        std::vector<sim::ArchiveRecord> records;
        EXPECT_FALSE(sim::LoadArchive(path.string(), bad.device, &records, &error));
        EXPECT_TRUE(records.empty());
    }
    EXPECT_EQ(error, path.string() + bad.error);
}

constexpr auto kTen = sim::DeviceType::Klv7306;
constexpr auto kEight = sim::DeviceType::Klv7306_8;

INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatorBadFiles,
    testing::Values(BadFileCase{"NineReadings", "1 2 3 4 5 6 7 8 9\n", kTen, true,
                                ":1: expected 10 values (a number or - per channel), found 9"},
                    BadFileCase{"ElevenReadings", "# x\n\n1 2 3 4 5 6 7 8 9 10 11\n", kTen, true,
                                ":3: expected 10 values (a number or - per channel), found 11"},
                    BadFileCase{"WordAsReading", "1 2 3 4 5 6 7 8 9 10\n1 2 3 4 5 six 7 8 9 10\n",
                                kTen, true, ":2: 'six' is not a number"},
                    BadFileCase{"TrailingJunk", "1 2 3 4 5 6 7 8 9 10.5x\n", kTen, true,
                                ":1: '10.5x' is not a number"},
                    BadFileCase{"BeyondSingle", "1e39 - - - - - - - - -\n", kTen, true,
                                ":1: '1e39' is beyond single precision"},
                    BadFileCase{"NoReadings", "# only a comment\n\n", kTen, true,
                                ": holds no readings"},
                    BadFileCase{"TimeByte128", "128 0 0 1 1 1 1 20\n", kTen, false,
                                ":1: '128' is not a whole number from -128 to 127"},
                    BadFileCase{"TimeByteFraction", "0 0 0 1 1 1.5 1 20\n", kTen, false,
                                ":1: '1.5' is not a whole number from -128 to 127"},
                    BadFileCase{"ChannelOutOfRange", "0 0 0 1 1 1 -129 20\n", kTen, false,
                                ":1: '-129' is not a whole number from -128 to 127"},
                    BadFileCase{"MissingValue", "0 0 0 1 1 1 1\n", kTen, false,
                                ":1: expected 8 fields (t0 t1 t2 t3 t4 t5 channel value), found 7"},
                    BadFileCase{"EightValueWord", "0 0 0 1 1 1 1 2 3 4 5 6 7 x\n", kEight, false,
                                ":1: 'x' is not a number"},
                    BadFileCase{"NoRecords", "", kEight, false, ": holds no records"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(SimulatorFiles, MissingFileNamesItself) {
    std::vector<sim::Readings> readings;
    std::string error;
    EXPECT_FALSE(sim::LoadReadings("/nonexistent/values.txt", &readings, &error));
    EXPECT_EQ(error, "/nonexistent/values.txt: cannot open: No such file or directory");
}

}  // namespace
