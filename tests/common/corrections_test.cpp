#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <string>

#include "channelcorrections.h"
#include "correctionsfile.h"
#include "testsupport.h"

namespace {

ChannelCorrections Certificate() {
    ChannelCorrections corrections;
    // Given out of order: kept sorted.
    EXPECT_TRUE(corrections.Set(2, {{40, -0.05}, {-20, 0.15}, {0, 0.05}}));
    EXPECT_TRUE(corrections.Set(6, {{20, 0.3}}));
    return corrections;
}

TEST(ChannelCorrections, InterpolatesHoldsTheEndsAndOffsetsWithOnePoint) {
    const ChannelCorrections corrections = Certificate();
    struct Case {
        int channel;
        double reading, corrected;
    };
    const Case cases[] = {
        {2, -20, -19.85}, {2, -10, -9.9},   // halfway between 0.15 and 0.05
        {2, 0, 0.05},     {2, 30, 29.975},  // three quarters from 0.05 to -0.05
        {2, -60, -59.85}, {2, 85, 84.95},   // beyond the ends the end point holds
        {6, -30, -29.7},  {6, 120, 120.3},  // one point: a constant offset
        {0, 21.5, 21.5},                    // no points: no correction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "channel " << c.channel + 1 << " at " << c.reading);
        EXPECT_NEAR(corrections.Apply(c.channel, c.reading), c.corrected, 1e-12);
    }
    EXPECT_EQ(corrections.CorrectedMask(), (1u << 2) | (1u << 6));
    EXPECT_EQ(ChannelNumbersText(corrections.CorrectedMask()), "3, 7");
}

TEST(ChannelCorrections, NeverTouchesWhatIsNoReading) {
    const ChannelCorrections corrections = Certificate();
    EXPECT_EQ(corrections.Apply(6, -1000.0), -1000.0);
    EXPECT_EQ(corrections.Apply(6, -1500.0), -1500.0);
    EXPECT_TRUE(std::isnan(corrections.Apply(6, std::nan(""))));
    EXPECT_EQ(corrections.Apply(6, INFINITY), INFINITY);

    double values[kChannelCount] = {1, 1, 1, 1, 1, 1, -1000.0, 1, 1, 1};
    // Only the channels of the mask: 3 is corrected, 7 is a no-value.
    corrections.ApplyTo(values, (1u << 2) | (1u << 6) | 1u);
    EXPECT_NEAR(values[2], 1 + 0.05 - 0.1 / 40, 1e-12);
    EXPECT_EQ(values[6], -1000.0);
    EXPECT_EQ(values[0], 1.0);
}

TEST(ChannelCorrections, RefusesTwinAndNonFinitePointsAndKeepsTheOldOnes) {
    ChannelCorrections corrections = Certificate();
    std::string error;
    EXPECT_FALSE(corrections.Set(2, {{5, 0.1}, {5, 0.2}}, &error));
    EXPECT_EQ(error, "two points at the reading 5.00");
    EXPECT_FALSE(corrections.Set(2, {{NAN, 0.1}}, &error));
    EXPECT_FALSE(corrections.Set(2, {{-1000, 0.1}}, &error));
    EXPECT_EQ(error, "reading -1000.00 is outside the instrument's range");
    EXPECT_FALSE(corrections.Set(2, {{0, 100.5}}, &error));
    EXPECT_EQ(error, "correction 100.50 is beyond ±100 °C");
    EXPECT_FALSE(corrections.Set(2, {{0, NAN}}, &error));
    EXPECT_EQ(corrections, Certificate());
    corrections.Clear(2);
    EXPECT_EQ(corrections.CorrectedMask(), 1u << 6);
}

TEST(CorrectionsFile, RoundTripsAndReadsCommasCommentsAndAnyOrder) {
    const ChannelCorrections corrections = Certificate();
    std::string error;
    EXPECT_EQ(corrections_file::Parse(corrections_file::Format(corrections), &error), corrections)
        << error;
    // Tiny values are written without an exponent, which the reader refuses.
    ChannelCorrections tiny;
    tiny.Set(0, {{-202, 0.000001103418396}, {1e-7, -2.5e-5}});
    EXPECT_EQ(corrections_file::Parse(corrections_file::Format(tiny), &error), tiny) << error;

    const auto typed = corrections_file::Parse(
        "; certificate 123\r\n[Channel7]\n 20 = 0,3 \n[Channel3]\n40=-0.05\n# "
        "note\n-20=0,15\n0=0.05\n",
        &error);
    ASSERT_TRUE(typed) << error;
    EXPECT_EQ(*typed, corrections);
    EXPECT_EQ(corrections_file::Parse("", &error), ChannelCorrections{});
}

TEST(CorrectionsFile, RefusesMistakesWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[Channel11]\n", "line 1: unknown section [Channel11]"},
        {"[Channel03]\n", "line 1: unknown section [Channel03]"},
        {"[Channel1\n", "line 1: section name without ']'"},
        {"0=0.1\n", "line 1: a point stands before any [ChannelN]"},
        {"[Channel1]\n0.1\n", "line 2: expected reading=correction"},
        {"[Channel1]\n\n1e3=0.1\n", "line 3: reading '1e3' is not a number"},
        {"[Channel1]\n10=\n", "line 2: correction '' is not a number"},
        {"[Channel1]\n10=+0.1\n", "line 2: correction '+0.1' is not a number"},
        {"[Channel2]\n10=0.1\n10,0=0.2\n", "line 3: a second point at the reading 10,0"},
        {"[Channel2]\n10=150\n", "line 2: correction 150.00 is beyond ±100 °C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(corrections_file::Parse(c.text, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(CorrectionsFile, ReadsRegularSmallFilesOnly) {
    TempWorkDir dir;
    ChannelCorrections corrections = Certificate();
    // Missing: none at Tarvik's start, a failure when named on a command line.
    EXPECT_TRUE(corrections_file::Read("Corrections.ini", true, corrections).ok);
    EXPECT_TRUE(corrections.Empty());
    EXPECT_FALSE(corrections_file::Read("Corrections.ini", false, corrections).ok);

    std::ofstream("bom.ini") << "\xEF\xBB\xBF[Channel7]\n20=0.3\n";
    ASSERT_TRUE(corrections_file::Read("bom.ini", false, corrections).ok);
    EXPECT_EQ(corrections.CorrectedMask(), 1u << 6);

    std::ofstream("bad.ini") << "[Channel1]\nx=1\n";
    FileResult bad = corrections_file::Read("bad.ini", false, corrections);
    EXPECT_EQ(bad.message, "bad.ini: line 2: reading 'x' is not a number");
    EXPECT_EQ(corrections.CorrectedMask(), 1u << 6);  // unchanged

    std::ofstream("big.ini") << std::string(corrections_file::kMaxFileBytes + 1, ';');
    EXPECT_FALSE(corrections_file::Read("big.ini", false, corrections).ok);
    // A FIFO nobody writes to is refused at once instead of blocking.
    ASSERT_EQ(::mkfifo("fifo.ini", 0600), 0);
    EXPECT_EQ(corrections_file::Read("fifo.ini", false, corrections).message,
              "fifo.ini: not a regular file");
}

}  // namespace
