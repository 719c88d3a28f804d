#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class CTarvikDoc;

// The quantity a series holds. The window's display mode picks one; a
// further derived quantity (dew point) gets a value here and a case in
// SeriesOf().
enum class StatisticsQuantity { Temperature, Humidity };

// What the statistics of one channel over a range of samples say. A figure
// without a value is empty: min, max and mean without any counted value,
// the deviation below two values, MKT for humidity or at or below absolute
// zero. Times are the samples' own stamps, never index x period.
struct SeriesFigures {
    int count = 0;
    std::optional<double> min;
    std::optional<double> max;
    int minSlot = -1;  // first occurrence
    int maxSlot = -1;
    std::int32_t minTime = 0;
    std::int32_t maxTime = 0;
    std::optional<double> mean;
    std::optional<double> deviation;  // sample standard deviation (n - 1), as STDEV
    std::optional<double> mkt;        // mean kinetic temperature, °C
};

// Samples first..last of the store, both included, in either order.
struct SampleSpan {
    int first = 0;
    int last = -1;  // last < first after ordering: no samples
    static SampleSpan Between(int a, int b) { return a <= b ? SampleSpan{a, b} : SampleSpan{b, a}; }
    bool Empty() const { return last < first; }
};

// Count, extremes with the time of their first occurrence, mean, sample
// standard deviation and mean kinetic temperature of a stored series. The
// no-value marker (-1000 and below) and NaN never count.
//
// Figures are kept for each aligned block of samples (count, extremes, mean
// and squared deviations, the MKT sum) together with a fingerprint of the
// block's values; a block whose fingerprint is unchanged since the last call
// is not read again, and the ragged ends of a span are summed afresh. The
// fingerprint is a tight pass over the values, so nothing need tell this
// object that a file was opened or the store cleared: changed blocks are
// seen. A plain pass with an exponential per value for MKT would cost some
// 4 % of the acquisition tick for a full store; the kept blocks bring a
// refresh well under 1 % (bench_statistics). Keep one object where figures
// are refreshed again and again (the pane).
class SeriesStatistics {
public:
    // Mean kinetic temperature: activation energy over the gas constant,
    // 83.144 kJ/mol / 8.3144 J/(mol K), and the Kelvin offset it uses.
    static constexpr double kActivationOverGas = 10000.0;
    static constexpr double kKelvinOffset = 273.15;
    static constexpr int kBlock = 1024;  // samples a kept MKT sum covers

    SeriesStatistics();
    ~SeriesStatistics();
    SeriesStatistics(const SeriesStatistics&) = delete;
    SeriesStatistics& operator=(const SeriesStatistics&) = delete;

    // series[span] with stamps[span]; indices outside 0..kLastSlot are
    // left out. MKT only when asked.
    SeriesFigures Of(const double* series, const std::int32_t* stamps, SampleSpan span,
                     bool withMkt);
    // One channel of the store in one quantity (MKT for temperature only).
    SeriesFigures Of(const CTarvikDoc& doc, int channel, StatisticsQuantity quantity,
                     SampleSpan span);
    // The store's series of that quantity.
    static const double* SeriesOf(const CTarvikDoc& doc, int channel, StatisticsQuantity quantity);

    // Whether a stored value counts.
    static bool Counts(double v) { return v > -1000.0; }  // false for NaN too

    struct Summary;  // the figures of some samples, merged block by block

private:
    struct KeptBlocks;
    std::unique_ptr<KeptBlocks> kept_;
};

// The samples of the store whose time stamps lie in [from, to] (seconds,
// both included; either may be open), for stamps in time order as the
// store keeps them.
SampleSpan SpanOfTimes(const CTarvikDoc& doc, std::optional<std::int64_t> from,
                       std::optional<std::int64_t> to);
