// `klv7306 archive --kr`: the reading as a measurement file, checked against
// the spreadsheet file of the same run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archivefile.h"
#include "clock.h"
#include "measurementfile.h"
#include "simulator.h"
#include "storedstamp.h"
#include "tarvikdoc.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace {

namespace fs = std::filesystem;

// One group of the spreadsheet file: its time and channels 1..10.
struct Group {
    std::int64_t epoch = 0;
    // Index 0 is channel 1. A channel without a reading is held as CTarvikDoc::kNoValue, so it
    // compares directly with what the measurement file gives for an absent channel.
    std::array<double, 10> values{};
};

// The groups of a ten-channel spreadsheet file, their times read in UTC:
// "\n<counter>;h:m:s;d.mo.yy;<ch1>;...;<ch12>;" per line.
std::vector<Group> SpreadsheetGroups(const std::string& file) {
    // The header comes without its line end and each line starts with one, so the remaining text
    // opens with an empty line that the loop skips. The last line has no line end, and getline
    // still returns it.
    std::string text = ReadText(file).substr(ArchiveFile::Header(ArchiveDevice::Klv7306).size());
    std::vector<Group> groups;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, ';');) fields.push_back(field);
        // A full line splits into exactly 15 fields: counter, time, date and 12 channels, since
        // getline adds no empty field after the last semicolon. The resize keeps the indexes below
        // valid for a shorter line.
        fields.resize(15);
        int h, mi, s, d, mo, y;
        std::sscanf(fields[1].c_str(), "%d:%d:%d", &h, &mi, &s);
        std::sscanf(fields[2].c_str(), "%d.%d.%d", &d, &mo, &y);
        std::tm t{};
        // tm_year counts from 1900, so the two-digit 26 becomes 126, the year 2026.
        t.tm_year = 100 + y;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        t.tm_sec = s;
        Group group;
        // timegm takes the fields as UTC whatever the process's time zone is. The fixture sets UTC
        // as well, so that both files tell the same instants.
        group.epoch = timegm(&t);
        for (int k = 0; k < 10; ++k) {
            std::string value = fields[static_cast<std::size_t>(3 + k)];
            // The file has decimal commas. In the default C locale stod would stop at the comma
            // and read "-5,5000" as -5.
            for (char& c : value)
                if (c == ',') c = '.';
            // An empty field and a number at or below kNoValue both end as kNoValue, because the
            // spreadsheet file writes a stored -1000 out as a number while the measurement file
            // has one mark for no value.
            const double v = value.empty() ? CTarvikDoc::kNoValue : std::stod(value);
            group.values[static_cast<std::size_t>(k)] =
                v > CTarvikDoc::kNoValue ? v : CTarvikDoc::kNoValue;
        }
        groups.push_back(group);
    }
    return groups;
}

// The ASSERT macros return from the function they stand in, so this one must be void, and a
// failure here ends the helper but not the calling test. The count is asserted first because the
// loop indexes both sides by it.
void ExpectFileHoldsGroups(const std::string& kr, const std::vector<Group>& groups) {
    CTarvikDoc doc;
    FakeClock clock;
    ASSERT_TRUE(measurement_file::Open(kr, doc, clock).ok);
    ASSERT_EQ(doc.SampleCount(), static_cast<int>(groups.size()));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(StampTime(doc.TimeStamps()[i]), groups[i].epoch) << "sample " << i;
        // Only ten channels are compared, so a value on channel 11 or 12 is left out on both
        // sides. The tolerance is half a unit of the fourth decimal, the most that rounding in the
        // spreadsheet file can move a value.
        for (int k = 0; k < 10; ++k) {
            // The spreadsheet file has four decimals of the same single.
            EXPECT_NEAR(doc.Temperatures(k)[i], groups[i].values[static_cast<std::size_t>(k)], 5e-5)
                << "sample " << i << " channel " << k + 1;
        }
    }
}

// Three records a group, a group a minute; channel 11 and a no-value among them.
std::vector<sim::ArchiveRecord> Minutes(int groups) {
    std::vector<sim::ArchiveRecord> records;
    for (int g = 0; g < groups; ++g) {
        // The order is second, minute, hour, day, year, month, so group 0 is 16.12.2026 08:00:00
        // and group 2 is 08:02:00. Records with an equal stamp belong to one group.
        const std::array<std::int8_t, 6> stamp = {
            0, static_cast<std::int8_t>(g % 60), static_cast<std::int8_t>(8 + g / 60), 16, 26, 12};
        // Group g owns records 3g to 3g+2, and channel 1 rises by 0.1 a group, so a sample stored
        // under the wrong group shows up as a wrong value.
        records.push_back(Record(stamp, 1, 20.0f + 0.1f * static_cast<float>(g)));
        // Odd groups put this value on channel 11, which the ten-channel comparison does not see,
        // so their channel 3 must stay empty and not keep the value of the group before.
        records.push_back(Record(stamp, static_cast<std::int8_t>(g % 2 ? 11 : 3), -5.5f));
        records.push_back(Record(stamp, 9, g % 3 ? 43.25f : -1000.0f));
    }
    return records;
}

class ArchiveKrTest : public ::testing::Test {
protected:
    TempWorkDir dir;
    ScopedTimeZone tz{"UTC"};
};

TEST_F(ArchiveKrTest, TheFileHoldsTheGroupsOfTheSpreadsheetFileAtEitherPace) {
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "tick pace");
        sim::Options options;
        // Six groups of three are records 0 to 17, hence --last 17 below.
        options.archive = Minutes(6);
        sim::Simulator simulator(options);
        std::string error;
        ASSERT_TRUE(simulator.Start(&error)) << error;
        std::vector<std::string> args = {"archive", "--port", simulator.DevicePath(),
                                         "--last",  "17",     "--out",
                                         "out.csv", "--kr",   "out.kr"};
        if (fast) args.push_back("--fast");
        const ToolResult tool = RunTool(args);
        ASSERT_EQ(tool.exitCode, 0) << tool.err;
        const auto groups = SpreadsheetGroups("out.csv");
        // Fixing the count here keeps two empty files from passing as equal.
        ASSERT_EQ(groups.size(), 6u);
        ExpectFileHoldsGroups("out.kr", groups);
        EXPECT_NE(tool.err.find("6 samples written to out.kr"), std::string::npos) << tool.err;
    }
}

TEST_F(ArchiveKrTest, ALostLineWritesWhatWasReadAndABadDateIsSaid) {
    sim::Options options;
    options.archive = Minutes(4);
    // Records 3 to 5 are the whole second group. All three get the same impossible stamp so that
    // they still form one group, and the message names its first record.
    options.archive[3].time = {0, 1, 8, 32, 26, 12};  // day 32: the second group is no date
    options.archive[4].time = options.archive[3].time;
    options.archive[5].time = options.archive[3].time;
    options.hangupAfter = 9;  // three groups, then the line is gone
    sim::Simulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    const ToolResult tool = RunTool(
        {"archive", "--port", simulator.DevicePath(), "--last", "11", "--kr", "cut.kr", "--fast"});
    // The lost line makes the run a failure even though the measurement file is written.
    EXPECT_EQ(tool.exitCode, 1) << tool.err;
    EXPECT_NE(tool.err.find("record 3 left out of cut.kr: its time stamp is no date"),
              std::string::npos)
        << tool.err;
    EXPECT_NE(tool.err.find("2 samples written to cut.kr"), std::string::npos) << tool.err;
    EXPECT_FALSE(fs::exists("Arhive.csv")) << "without --out no spreadsheet file is kept";
    CTarvikDoc doc;
    FakeClock clock;
    ASSERT_TRUE(measurement_file::Open("cut.kr", doc, clock).ok);
    ASSERT_EQ(doc.SampleCount(), 2);
    // The second sample is minute 2 and not minute 1: the group without a date leaves no gap and
    // no sample of its own.
    EXPECT_EQ(doc.TimeStamps()[1], 1797408000 + 2 * 60);  // 16.12.2026 08:02, group 3
}

TEST_F(ArchiveKrTest, TheMeasurementFileMayNotBeTheSpreadsheetFile) {
    const ToolResult tool =
        RunTool({"archive", "--port", "/dev/null", "--out", "same", "--kr", "./same"});
    // The two names are spelled differently but mean one path, and neither file exists yet. Exit
    // code 2 shows that the arguments were refused before /dev/null was tried as a port, which
    // would give 1.
    EXPECT_EQ(tool.exitCode, 2) << tool.err;
}

// One rule for a reading, live and from the archive: what lies outside
// (-1000, 5000) is no measurement, in the file and in line protocol alike;
// a correction does not make it one.
TEST_F(ArchiveKrTest, AValueThatIsNoReadingIsNoMeasurement) {
    const std::array<std::int8_t, 6> stamp = {0, 0, 8, 16, 26, 12};
    sim::Options options;
    // One stamp for all four records makes them a single sample. 4999.5 lies just inside the upper
    // limit and 5000 is the limit itself, which is already outside.
    options.archive = {Record(stamp, 1, 9999.0f), Record(stamp, 2, 4999.5f),
                       Record(stamp, 3, 5000.0f), Record(stamp, 4, 21.5f)};
    sim::Simulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    // The temporary stream is closed at the end of this statement, so the tool started next finds
    // the whole file.
    std::ofstream("c.ini") << "[Channel1]\n0=0.1\n";
    const ToolResult tool = RunTool({"archive", "--port", simulator.DevicePath(), "--last", "3",
                                     "--kr", "one.kr", "--corrections", "c.ini", "--fast"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    CTarvikDoc doc;
    FakeClock clock;
    ASSERT_TRUE(measurement_file::Open("one.kr", doc, clock).ok);
    ASSERT_EQ(doc.SampleCount(), 1);
    EXPECT_EQ(doc.Temperatures(0)[0], CTarvikDoc::kNoValue);
    // 4999.5 and 21.5 have exact binary forms, so equality holds without a tolerance.
    EXPECT_EQ(doc.Temperatures(1)[0], 4999.5);
    EXPECT_EQ(doc.Temperatures(2)[0], CTarvikDoc::kNoValue);
    EXPECT_EQ(doc.Temperatures(3)[0], 21.5);

    const ToolResult lines = RunTool({"archive", "--port", simulator.DevicePath(), "--last", "3",
                                      "--format", "influx", "--fast"});
    ASSERT_EQ(lines.exitCode, 0) << lines.err;
    // The comma ends the channel number: without it "channel=1" would also match channel 10.
    EXPECT_EQ(lines.out.find("channel=1,"), std::string::npos) << lines.out;
    EXPECT_EQ(lines.out.find("channel=3,"), std::string::npos) << lines.out;
    EXPECT_NE(lines.out.find("channel=2,"), std::string::npos) << lines.out;
    EXPECT_NE(lines.out.find("channel=4,"), std::string::npos) << lines.out;
}

}  // namespace
