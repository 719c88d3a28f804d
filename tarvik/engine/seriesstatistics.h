#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "shownquantity.h"

class CTarvikDoc;
class DerivedSeries;

// The quantities a store holds by itself: its temperatures and the
// humidities derived into it (a file the tool analyses). A session's views
// take the shown quantity from its DerivedSeries instead.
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

// Which samples of a span count, beside their values' own say: those whose
// own stamp lies in [from, to] (either may be open; a file whose clock was
// set back holds stamps out of order, so no span of positions says it), and
// those whose value was measured, not held (a refused reading keeps the
// value before it in the store; only a live or restored store knows).
struct SampleFilter {
    const std::int32_t* stamps = nullptr;  // needed with from or to
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    const std::uint16_t* held = nullptr;  // per slot the channels held, or null
    std::uint16_t heldChannels = 0;       // a sample holding any of these is left out

    bool Takes(int i) const;
};

// Count, extremes with the time of their first occurrence, mean, sample
// standard deviation and mean kinetic temperature of a stored series. The
// no-value marker (-1000 and below), NaN and the infinities never count; a
// figure that overflows has no value either.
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
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();

    SeriesStatistics();
    ~SeriesStatistics();
    SeriesStatistics(const SeriesStatistics&) = delete;
    SeriesStatistics& operator=(const SeriesStatistics&) = delete;

    // series[span] with stamps[span], the samples filter takes; indices
    // outside 0..kLastSlot are left out. MKT only when asked.
    SeriesFigures Of(const double* series, const std::int32_t* stamps, SampleSpan span,
                     bool withMkt, const SampleFilter& filter = {});
    // One channel of a session's store in one quantity, its series as the
    // session derived it (MKT for temperature only), over the samples of
    // span whose stamps lie in [from, to]; the values the store knows as
    // held do not count (for a quantity derived from the wet bulb, those
    // of the channel or of wetChannel, when given).
    SeriesFigures Of(const CTarvikDoc& doc, const DerivedSeries& derived, int channel,
                     ShownQuantity quantity, SampleSpan span,
                     std::optional<std::int64_t> from = std::nullopt,
                     std::optional<std::int64_t> to = std::nullopt, int wetChannel = -1);
    // The same for a store no session holds.
    SeriesFigures Of(const CTarvikDoc& doc, int channel, StatisticsQuantity quantity,
                     SampleSpan span, std::optional<std::int64_t> from = std::nullopt,
                     std::optional<std::int64_t> to = std::nullopt, int wetChannel = -1);
    // The store's series of that quantity.
    static const double* SeriesOf(const CTarvikDoc& doc, int channel, StatisticsQuantity quantity);

    // Whether a stored value counts: false for NaN and the infinities too.
    static bool Counts(double v) { return v > -1000.0 && v < kInfinity; }

    struct Summary;  // the figures of some samples, merged block by block

private:
    SeriesFigures OfChannel(const CTarvikDoc& doc, const double* series, int channel,
                            bool temperature, SampleSpan span, std::optional<std::int64_t> from,
                            std::optional<std::int64_t> to, int wetChannel);

    struct KeptBlocks;
    std::unique_ptr<KeptBlocks> kept_;
};

// The positions from the first to the last sample of the store whose own
// time stamp lies in [from, to] (seconds, both included; either may be
// open). Where the clock stepped back, samples between them may lie
// outside: what counts them takes each by its stamp (SampleFilter).
SampleSpan SpanOfTimes(const CTarvikDoc& doc, std::optional<std::int64_t> from,
                       std::optional<std::int64_t> to);
