/*
 * Pins the arithmetic between chart values, stored samples and window pixels to literal numbers.
 * Some tests go from data to pixels, others turn a pixel back into readout text, and the rest
 * settle how the chart widens, zooms and thins its dotted lines and labels. The tests share only
 * the window height; the zoom and extent calls change the caller's pixel step and width in place,
 * so the order of calls within those tests matters.
 */
#include "chartgeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

// A window 640 pixels high with the default limits: P = 500, u just above 0.3.
constexpr int kH = 640;

TEST(ChartGeometry, ValueToPixelInSinglePrecision) {
    // A range of 150 over 500 pixels gives 0.3, which a float holds slightly too large. So 25 lies
    // 75 / 0.30000001, just under 250 pixels up, is cut to 249 and lands on 640 - 70 - 249 = 321.
    const chart::ValueScale scale = chart::MakeValueScale(100.0, -50.0, kH);
    EXPECT_GT(scale.perPixel, 0.3f - 1e-7f);
    EXPECT_GT(static_cast<double>(scale.perPixel), 0.3);  // rounded up, hence 321 below
    struct Case {
        double value;
        int y;
    };
    // Values outside the range are held at its ends: 1e6 shares the row of 100, and -60 that of
    // -50.
    for (const Case& c : {Case{25.0, 321}, Case{0.0, 404}, Case{100.0, 71}, Case{-50.0, 570},
                          Case{1e6, 71}, Case{-999.9, 570}, Case{-60.0, 570}})
        EXPECT_EQ(chart::ValueY(c.value, scale), c.y) << c.value;
    EXPECT_FALSE(chart::IsDrawn(-1000.0));
    EXPECT_FALSE(chart::IsDrawn(-2000.0));
    EXPECT_TRUE(chart::IsDrawn(-999.9));
    EXPECT_EQ(chart::SampleX(0, 10), 70);
    EXPECT_EQ(chart::SampleX(7, 2), 84);
}

TEST(ChartGeometry, ValueLabelsAndTheirRows) {
    const std::vector<chart::ValueLabel> labels = chart::ValueLabels(100.0, -50.0, kH);
    // Labels start at the minimum and climb 100 pixels, here 30 units, at a time. The stray last
    // digits come from single precision and belong to the expected text.
    const std::vector<std::string> texts = {"-50.00000", "-20.00000", "10.00000", "40.00001",
                                            "70.00001"};
    // The lowest text starts 14 pixels above its row 570, the others 12 above theirs: 470 - 12 =
    // 458.
    const std::vector<int> rows = {556, 458, 358, 258, 158};
    ASSERT_EQ(labels.size(), texts.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].text, texts[i]);
        EXPECT_EQ(labels[i].top, rows[i]);
    }
    EXPECT_TRUE(chart::ValueLabels(100.0, -50.0, 140).empty());  // no plot height
    EXPECT_TRUE(chart::ValueLabels(10.0, 10.0, kH).empty());     // no range
    EXPECT_TRUE(chart::ValueLabels(-50.0, 100.0, kH).empty());   // reversed
}

TEST(ChartGeometry, ValueReadout) {
    struct Case {
        int y;
        ShownQuantity shown;
        std::string text;
    };
    using enum ShownQuantity;
    // Row 320 is 250 pixels above the bottom row 570, so it reads -50 + 250 * 0.3 = 25. Rows 70
    // and 570 still count as inside; one pixel beyond gives blanks, not an empty string.
    const std::vector<Case> cases = {
        {kH - 70 - 250, Temperature, "25.000гр.с"}, {kH - 70 - 250, Humidity, "25.000 %"},
        {kH - 70 - 250, DewPoint, "25.000гр.с"},    {70, Temperature, "100.000гр.с"},
        {kH - 70, Temperature, "-50.000гр.с"},      {69, Temperature, std::string(39, ' ')},
        {kH - 69, Humidity, std::string(32, ' ')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chart::ValueReadout(100.0, -50.0, kH, c.y, c.shown), c.text) << c.y;
}

TEST(ChartGeometry, TimeReadoutTakesTheSampleAtOrLeftOfX) {
    // The expected texts hold only in UTC, where stamp 0 reads 00:00:00.
    ScopedTimeZone utc("UTC");
    const std::int32_t stamps[] = {0, 1, 3661, 7322};
    struct Case {
        int x, s, n;
        std::string text;
    };
    // The sample index is (x - 70) / s rounded down: 79 gives 0, 80 gives 1, and 74 with a step of
    // 2 gives 2.
    const std::vector<Case> cases = {
        {70, 10, 4, "00:00:00 "},
        {79, 10, 4, "00:00:00 "},
        {80, 10, 4, "00:00:01 "},
        {90, 10, 4, "01:01:01 "},
        {5000, 10, 4, "02:02:02 "},          // beyond the end: the last sample
        {91, 10, 3, "01:01:01 "},            // n limits it
        {69, 10, 4, std::string(32, ' ')},   // left of the value axis
        {100, 10, 0, std::string(32, ' ')},  // nothing stored
        {74, 2, 4, "01:01:01 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chart::TimeReadout(c.x, c.s, stamps, c.n), c.text) << c.x << " " << c.n;
}

TEST(ChartGeometry, ExtentGrowsOnlyWhenTheSamplesComeNearItsEnd) {
    std::int32_t width = 700;
    EXPECT_FALSE(chart::GrowExtent(width, 50, 10));
    EXPECT_EQ(width, 700);
    // 50 samples of 10 pixels fill 500 of 700 and still fit; the 51st makes 510, and the new width
    // is 510 + 700.
    EXPECT_TRUE(chart::GrowExtent(width, 51, 10));
    EXPECT_EQ(width, 1210);
    width = 0;  // a fresh store's first paint
    EXPECT_TRUE(chart::GrowExtent(width, 0, 10));
    EXPECT_EQ(width, 700);
    width = 864000;
    EXPECT_FALSE(chart::GrowExtent(width, 86399, 2));
}

TEST(ChartGeometry, ZoomSteps) {
    std::uint16_t s = 10;
    std::int32_t width = 0;
    // Halving is in whole numbers, so 5 becomes 2, and 2 is the last step.
    const std::vector<int> compressed = {5, 2};
    for (int expected : compressed) {
        EXPECT_TRUE(chart::Compress(s, width, 50));
        EXPECT_EQ(s, expected);
        EXPECT_EQ(width, expected * 50 + 100);
    }
    width = 1234;
    EXPECT_FALSE(chart::Compress(s, width, 50));  // not even the width changes
    EXPECT_EQ(s, 2);
    EXPECT_EQ(width, 1234);

    s = 80;
    chart::Stretch(s, width, 50);
    EXPECT_EQ(s, 160);
    EXPECT_EQ(width, 8100);
    chart::Stretch(s, width, 50);  // 160 stays, the width is set again
    EXPECT_EQ(s, 160);
    // 128 is not doubled although 160 can be reached from 80, so the largest step depends on where
    // the zooming began.
    s = 128;
    width = 1;
    chart::Stretch(s, width, 50);
    EXPECT_EQ(s, 128);
    EXPECT_EQ(width, 6500);
    s = 2;
    const std::vector<int> doubled = {4, 8, 16, 32, 64, 128, 128};
    for (int expected : doubled) {
        chart::Stretch(s, width, 50);
        EXPECT_EQ(s, expected);
    }
}

TEST(ChartGeometry, DottedLinesEveryTenthSampleAndEveryHundredPixels) {
    EXPECT_FALSE(chart::IsDottedSample(0));
    EXPECT_TRUE(chart::IsDottedSample(10));
    EXPECT_FALSE(chart::IsDottedSample(15));
    EXPECT_TRUE(chart::IsDottedSample(20));
    EXPECT_TRUE(chart::HasTimeLabel(10, 11));
    EXPECT_FALSE(chart::HasTimeLabel(10, 10));  // stamp 10j is labelled while 10j < n
    // A stride of 3 keeps every third dotted position, so 30 has a label and 20 has none.
    EXPECT_TRUE(chart::HasTimeLabel(30, 31, 3));
    EXPECT_FALSE(chart::HasTimeLabel(20, 31, 3));
    // Rows are counted up from the bottom row 570, which itself is not dotted.
    EXPECT_FALSE(chart::IsDottedRow(kH - 70, kH));
    EXPECT_TRUE(chart::IsDottedRow(kH - 170, kH));
    EXPECT_FALSE(chart::IsDottedRow(kH - 160, kH));
    EXPECT_TRUE(chart::IsDottedRow(170, kH));
}

TEST(ChartGeometry, TimeLabelsAreThinnedOnlyWhereTheyWouldOverprint) {
    // Labels of 48-pixel digits (eight characters of 6 pixels) stand 10 s
    // apart: which dotted positions keep theirs, counted from sample 0.
    struct Case {
        int s;
        std::vector<int> labelled;  // dotted positions m < 100 with a label
    };
    const Case cases[] = {
        {2, {30, 60, 90}},  // 20 pixels apart: every third, 60 pixels apart
        {4, {20, 40, 60, 80}},
        {5, {10, 20, 30, 40, 50, 60, 70, 80, 90}},  // 50 apart: the blank may be covered
        {10, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
    };
    for (const Case& c : cases) {
        // Dotted positions lie 10 * s pixels apart. At s = 4 that is 40, less than the 48 of a
        // label, so every second one is kept.
        const int stride = chart::TimeLabelStride(c.s, 48);
        std::vector<int> labelled;
        for (int m = 1; m < 100; ++m)
            if (chart::HasTimeLabel(m, 100, stride)) labelled.push_back(m);
        EXPECT_EQ(labelled, c.labelled) << "s = " << c.s;
    }
}

}  // namespace
