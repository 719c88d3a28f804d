#include "seriesstatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tarvikdoc.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kGap = CTarvikDoc::kNoValue;

struct FiguresCase {
    const char* name;
    std::vector<double> values;  // slots 0.. of a series; stamp of slot i = 1000 + 60 i
    int count;
    std::optional<double> min;
    int minSlot;
    std::optional<double> max;
    int maxSlot;
    std::optional<double> mean;
    std::optional<double> deviation;
    std::optional<double> mkt;
};

void ExpectNear(const std::optional<double>& actual, const std::optional<double>& expected,
                const char* what) {
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-9) << what;
    }
}

class SeriesFiguresTable : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(SeriesFiguresTable, MatchesHandComputedFigures) {
    const FiguresCase& c = GetParam();
    std::vector<std::int32_t> stamps;
    for (std::size_t i = 0; i < c.values.size(); ++i)
        stamps.push_back(1000 + 60 * static_cast<std::int32_t>(i));
    SeriesStatistics statistics;
    const SeriesFigures f = statistics.Of(c.values.data(), stamps.data(),
                                          {0, static_cast<int>(c.values.size()) - 1}, true);
    EXPECT_EQ(f.count, c.count);
    ExpectNear(f.min, c.min, "min");
    ExpectNear(f.max, c.max, "max");
    ExpectNear(f.mean, c.mean, "mean");
    ExpectNear(f.deviation, c.deviation, "deviation");
    ExpectNear(f.mkt, c.mkt, "mkt");
    EXPECT_EQ(f.minSlot, c.minSlot);
    EXPECT_EQ(f.maxSlot, c.maxSlot);
    if (c.count > 0) {
        EXPECT_EQ(f.minTime, 1000 + 60 * c.minSlot);
        EXPECT_EQ(f.maxTime, 1000 + 60 * c.maxSlot);
    }
}

// Figures worked out by hand (MKT: 10000 / -ln(mean of exp(-10000 / T)) - 273.15).
INSTANTIATE_TEST_SUITE_P(
    Series, SeriesFiguresTable,
    ::testing::Values(
        // Extremes repeat: the first occurrence gives the time.
        FiguresCase{"plain",
                    {4, 2, 8, 4, 2, 8},
                    6,
                    2,
                    1,
                    8,
                    2,
                    14.0 / 3,
                    std::sqrt(112.0 / 15),
                    5.055631847051643},
        FiguresCase{"gapsAndNaN",
                    {kGap, 2, -1000.5, 4, kNaN, 4, -5000, 8, kGap},
                    4,
                    2,
                    1,
                    8,
                    7,
                    4.5,
                    2.516611478423583,
                    4.8042342881552145},
        FiguresCase{"justAboveMarkerCounts",
                    {-999.9},
                    1,
                    -999.9,
                    0,
                    -999.9,
                    0,
                    -999.9,
                    std::nullopt,
                    std::nullopt},  // below absolute zero: no MKT
        FiguresCase{"oneValue", {kGap, 25.0, kGap}, 1, 25.0, 1, 25.0, 1, 25.0, std::nullopt, 25.0},
        FiguresCase{"allMissing",
                    {kGap, kNaN, kGap},
                    0,
                    std::nullopt,
                    -1,
                    std::nullopt,
                    -1,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt},
        FiguresCase{
            "mktAboveMean", {-20, 30}, 2, -20, 0, 30, 1, 5, std::sqrt(1250.0), 23.77412310907613},
        // Infinities are no values, as NaN: the figures are those of 1 and 2.
        FiguresCase{"infinities",
                    {1, kInf, 2, -kInf},
                    2,
                    1,
                    0,
                    2,
                    2,
                    1.5,
                    std::sqrt(0.5),
                    1.5156497083596605},
        // Values near the largest double: the sums overflow, and those
        // figures have none (the squares once made a deviation of 0).
        FiguresCase{"overflow",
                    {0, 1.7e308, 1.7e308},
                    3,
                    0,
                    0,
                    1.7e308,
                    1,
                    std::nullopt,
                    std::nullopt,
                    24389.884623764312}),
    [](const ::testing::TestParamInfo<FiguresCase>& row) { return std::string(row.param.name); });

TEST(SeriesStatistics, StoreSeriesHaveMktOnlyForTemperature) {
    CTarvikDoc doc;
    const double values[] = {2, 4, 4, 8};
    for (int i = 0; i < 4; ++i) {
        doc.Temperatures(3)[i] = values[i];
        doc.Humidities(3)[i] = values[i];
    }
    doc.SetSampleCount(4);
    SeriesStatistics statistics;
    const SeriesFigures t =
        statistics.Of(doc, 3, StatisticsQuantity::Temperature, SampleSpan{0, 3});
    ASSERT_TRUE(t.mkt);
    EXPECT_NEAR(*t.mkt, 4.8042342881552145, 1e-9);
    const SeriesFigures h =
        statistics.Of(doc, 3, StatisticsQuantity::Humidity, SampleSpan::Between(3, 0));
    EXPECT_EQ(h.count, 4);
    EXPECT_FALSE(h.mkt);
}

TEST(SeriesStatistics, RangesAtTheStoreEndsStayInside) {
    CTarvikDoc doc;
    double* t = doc.Temperatures(0);
    t[0] = 1.0;
    t[CTarvikDoc::kLastSlot] = 9.0;
    SeriesStatistics statistics;
    for (const SampleSpan span : {SampleSpan{-5, 0}, SampleSpan{CTarvikDoc::kLastSlot, 90000},
                                  SampleSpan{-1, CTarvikDoc::kSlots}}) {
        const SeriesFigures f = statistics.Of(doc, 0, StatisticsQuantity::Temperature, span);
        const int expected = span.first <= 0 && span.last >= CTarvikDoc::kLastSlot ? 2 : 1;
        EXPECT_EQ(f.count, expected) << span.first << ".." << span.last;
    }
    EXPECT_EQ(statistics.Of(doc, 0, StatisticsQuantity::Temperature, SampleSpan{5, 4}).count, 0);
}

// The textbook formulas, two passes, over the first n samples.
SeriesFigures NaiveFigures(const double* series, const std::int32_t* stamps, int n) {
    SeriesFigures f;
    double sum = 0;
    double arrhenius = 0;
    for (int i = 0; i < n; ++i) {
        const double v = series[i];
        if (std::isnan(v) || v <= -1000.0) continue;
        ++f.count;
        sum += v;
        arrhenius += std::exp(-10000.0 / (v + 273.15));
        if (f.minSlot < 0 || v < series[f.minSlot]) f.minSlot = i;
        if (f.maxSlot < 0 || v > series[f.maxSlot]) f.maxSlot = i;
    }
    f.mean = sum / f.count;
    double squares = 0;
    for (int i = 0; i < n; ++i)
        if (!std::isnan(series[i]) && series[i] > -1000.0)
            squares += (series[i] - *f.mean) * (series[i] - *f.mean);
    f.deviation = std::sqrt(squares / (f.count - 1));
    f.mkt = 10000.0 / -std::log(arrhenius / f.count) - 273.15;
    f.min = series[f.minSlot];
    f.max = series[f.maxSlot];
    f.minTime = stamps[f.minSlot];
    f.maxTime = stamps[f.maxSlot];
    return f;
}

void ExpectSameFigures(const SeriesFigures& f, const SeriesFigures& naive, int channel) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(f.count, naive.count);
    EXPECT_EQ(f.minSlot, naive.minSlot);
    EXPECT_EQ(f.maxSlot, naive.maxSlot);
    EXPECT_EQ(f.minTime, naive.minTime);
    EXPECT_EQ(f.maxTime, naive.maxTime);
    EXPECT_EQ(f.min, naive.min);
    EXPECT_EQ(f.max, naive.max);
    ExpectNear(f.mean, naive.mean, "mean");
    ExpectNear(f.deviation, naive.deviation, "deviation");
    ExpectNear(f.mkt, naive.mkt, "mkt");
}

// A full store with random gaps against the textbook formulas; then, with
// the same object, again after values changed inside kept blocks (a file
// opened over the store, a reset and new samples): nothing stale is used.
TEST(SeriesStatistics, FullStoreMatchesNaiveComputationAlsoAfterChanges) {
    CTarvikDoc doc;
    std::mt19937 random(7306);
    std::uniform_real_distribution<double> value(-30.0, 45.0);
    std::uniform_int_distribution<int> roll(0, 19);
    const int n = CTarvikDoc::kLastSlot;
    for (int i = 0; i < n; ++i) doc.SetTimeStamp(i, 1767300000 + 10 * i);
    const auto fill = [&](int k) {
        for (int i = 0; i < n; ++i) {
            const int r = roll(random);
            doc.Temperatures(k)[i] = r == 0 ? kGap : r == 1 ? kNaN : value(random);
        }
    };
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) fill(k);
    doc.SetSampleCount(n);

    SeriesStatistics statistics;
    const SampleSpan all{0, n - 1};
    for (int k = 0; k < CTarvikDoc::kChannels; ++k)
        ExpectSameFigures(statistics.Of(doc, k, StatisticsQuantity::Temperature, all),
                          NaiveFigures(doc.Temperatures(k), doc.TimeStamps(), n), k);

    fill(2);                                                      // every block changed
    doc.Temperatures(5)[SeriesStatistics::kBlock + 7] = 80.0;     // one value
    std::swap(doc.Temperatures(7)[3], doc.Temperatures(7)[700]);  // two swapped
    for (int k : {2, 5, 7})
        ExpectSameFigures(statistics.Of(doc, k, StatisticsQuantity::Temperature, all),
                          NaiveFigures(doc.Temperatures(k), doc.TimeStamps(), n), k);
}

// Archive-derived files hold samples minutes apart with holes: the span is
// found by the stamps themselves.
TEST(SeriesStatistics, SpanOfTimesFollowsTheStamps) {
    CTarvikDoc doc;
    const std::int32_t stamps[] = {1000, 1300, 1600, 5200, 5500};
    for (int i = 0; i < 5; ++i) doc.SetTimeStamp(i, stamps[i]);
    doc.SetSampleCount(5);
    struct Case {
        std::optional<std::int64_t> from, to;
        int first, last;
    };
    for (const Case& c :
         {Case{std::nullopt, std::nullopt, 0, 4}, Case{1300, 5200, 1, 3}, Case{1301, 5199, 2, 2},
          Case{1601, 5199, 0, -1}, Case{6000, {}, 0, -1}, Case{{}, 999, 0, -1}}) {
        const SampleSpan span = SpanOfTimes(doc, c.from, c.to);
        if (c.last < c.first) {
            EXPECT_TRUE(span.Empty()) << span.first << ".." << span.last;
            continue;
        }
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.last, c.last);
    }
}

// The instrument's clock was set back: stamps go back in the file. A range
// takes each sample by its own stamp, not the run of positions between the
// first and the last one that fits.
TEST(SeriesStatistics, ARangeTakesEachSampleByItsOwnStamp) {
    CTarvikDoc doc;
    const std::int32_t stamps[] = {1000, 1060, 1120, 400, 460, 1180};
    for (int i = 0; i < 6; ++i) {
        doc.SetTimeStamp(i, stamps[i]);
        doc.Temperatures(0)[i] = i + 1;
    }
    doc.SetSampleCount(6);
    struct Case {
        std::int64_t from, to;
        int count;
        double mean;
    };
    for (const Case& c : {Case{450, 1070, 3, 8.0 / 3},  // 1000, 1060 and 460
                          Case{1100, 1150, 1, 3.0},     // 1120 alone
                          Case{300, 450, 1, 4.0}}) {    // 400 alone
        SCOPED_TRACE(c.from);
        const SampleSpan span = SpanOfTimes(doc, c.from, c.to);
        SeriesStatistics statistics;
        const SeriesFigures f =
            statistics.Of(doc, 0, StatisticsQuantity::Temperature, span, c.from, c.to);
        EXPECT_EQ(f.count, c.count);
        ASSERT_TRUE(f.mean);
        EXPECT_NEAR(*f.mean, c.mean, 1e-12);
    }
}

// A refused reading keeps the value before it in the store; the store knows
// it as held, and the figures leave it out, also in a block kept from an
// earlier call and for a humidity whose wet bulb was held.
TEST(SeriesStatistics, HeldValuesDoNotCount) {
    CTarvikDoc doc;
    const int n = 2 * SeriesStatistics::kBlock;
    for (int i = 0; i < n; ++i) {
        doc.SetTimeStamp(i, 1000 + i);
        doc.Temperatures(0)[i] = 10.0;
        doc.Humidities(0)[i] = 50.0;
    }
    doc.Temperatures(0)[700] = 40.0;
    doc.Humidities(0)[900] = 90.0;
    doc.SetSampleCount(n);
    SeriesStatistics statistics;
    const SampleSpan all{0, n - 1};
    const auto temperature = [&] {
        return statistics.Of(doc, 0, StatisticsQuantity::Temperature, all);
    };
    EXPECT_EQ(temperature().max, 40.0);

    doc.HeldChannels()[700] = 0b1;      // channel 1 held: the 40 is no measurement
    doc.HeldChannels()[900] = 0b10000;  // channel 5, the wet bulb, held
    const SeriesFigures t = temperature();
    EXPECT_EQ(t.count, n - 1);
    EXPECT_EQ(t.max, 10.0);
    ASSERT_TRUE(t.mkt);
    EXPECT_NEAR(*t.mkt, 10.0, 1e-9);

    const SeriesFigures h =
        statistics.Of(doc, 0, StatisticsQuantity::Humidity, all, std::nullopt, std::nullopt, 4);
    EXPECT_EQ(h.count, n - 2);
    EXPECT_EQ(h.max, 50.0);
    // Without a wet channel named only the channel's own holding counts.
    EXPECT_EQ(statistics.Of(doc, 0, StatisticsQuantity::Humidity, all).max, 90.0);

    doc.Clear();  // a reset: nothing held any more
    EXPECT_EQ(doc.HeldChannels()[700], 0);
}

}  // namespace
