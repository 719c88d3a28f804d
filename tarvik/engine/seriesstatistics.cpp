#include "seriesstatistics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "derivedseries.h"
#include "storedstamp.h"
#include "tarvikdoc.h"

// Count, extremes, mean and the sum of squared deviations (merged as Chan,
// Golub and LeVeque do, which keeps the variance exact where the values are
// large and close together: a cold room at -20.1 .. -19.9 for a day), and
// the sum of exp(-dH / RT) for MKT.
struct SeriesStatistics::Summary {
    int count = 0;
    double low = 0;
    double high = 0;
    int lowSlot = -1;
    int highSlot = -1;
    double mean = 0;
    double squares = 0;  // sum of (v - mean)^2
    double arrhenius = 0;
    bool belowAbsoluteZero = false;

    // The samples first..last of a series that filter takes, in one pass.
    static Summary Of(const double* series, int first, int last, bool withMkt,
                      const SampleFilter& filter) {
        Summary s;
        double shift = 0;
        double sum = 0;
        double sumSquares = 0;
        for (int i = first; i <= last; ++i) {
            const double v = series[i];
            if (!Counts(v) || !filter.Takes(i)) continue;
            if (s.count == 0) {
                shift = s.low = s.high = v;
                s.lowSlot = s.highSlot = i;
            } else if (v < s.low) {
                s.low = v;
                s.lowSlot = i;
            } else if (v > s.high) {
                s.high = v;
                s.highSlot = i;
            }
            const double d = v - shift;
            sum += d;
            sumSquares += d * d;
            ++s.count;
            if (!withMkt) continue;
            const double kelvin = v + kKelvinOffset;
            if (kelvin > 0)
                s.arrhenius += std::exp(-kActivationOverGas / kelvin);
            else
                s.belowAbsoluteZero = true;
        }
        if (s.count > 0) {
            s.mean = shift + sum / s.count;
            // Overflowed squares stay infinite (no deviation), never a 0.
            s.squares = std::isfinite(sumSquares) ? std::max(0.0, sumSquares - sum / s.count * sum)
                                                  : sumSquares;
        }
        return s;
    }

    // Adds the figures of later samples; an extreme keeps its first slot.
    void Merge(const Summary& later) {
        if (later.count == 0) return;
        if (count == 0) {
            *this = later;
            return;
        }
        if (later.low < low) {
            low = later.low;
            lowSlot = later.lowSlot;
        }
        if (later.high > high) {
            high = later.high;
            highSlot = later.highSlot;
        }
        const double n = count + later.count;
        const double delta = later.mean - mean;
        squares += later.squares + delta * delta * count * later.count / n;
        mean += delta * later.count / n;
        count += later.count;
        arrhenius += later.arrhenius;
        belowAbsoluteZero = belowAbsoluteZero || later.belowAbsoluteZero;
    }
};

bool SampleFilter::Takes(int i) const {
    if (held && (held[i] & heldChannels)) return false;
    if (!from && !to) return true;
    const std::int64_t seconds = StampTime(stamps[i]);
    return (!from || seconds >= *from) && (!to || seconds <= *to);
}

namespace {

// Which samples of first..last the filter leaves out, as a hash of their
// positions; 0 when it takes them all. Two tight passes find the usual case
// (nothing held, every stamp inside) at memory speed.
std::uint64_t LeftOut(const SampleFilter& filter, int first, int last) {
    bool some = false;
    if (filter.held) {
        unsigned held = 0;
        for (int i = first; i <= last; ++i) held |= filter.held[i];
        some = (held & filter.heldChannels) != 0;
    }
    if (!some && (filter.from || filter.to)) {
        std::uint32_t low = UINT32_MAX;
        std::uint32_t high = 0;
        for (int i = first; i <= last; ++i) {
            const auto stamp = static_cast<std::uint32_t>(filter.stamps[i]);  // as StampTime
            low = std::min(low, stamp);
            high = std::max(high, stamp);
        }
        some = (filter.from && low < *filter.from) || (filter.to && high > *filter.to);
    }
    if (!some) return 0;
    std::uint64_t h = 0;
    for (int i = first; i <= last; ++i)
        if (!filter.Takes(i)) h = (h ^ static_cast<std::uint64_t>(i + 1)) * 0x100000001B3ull;
    return h;
}

// The block's values as bits, four chains of FNV-1a over whole words: any
// one changed value changes its chain, and the loop runs at memory speed.
std::uint64_t Fingerprint(const double* values, int count) {
    constexpr std::uint64_t kPrime = 0x100000001B3ull;
    std::uint64_t h[4] = {0xCBF29CE484222325ull, 1, 2, 3};
    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (int lane = 0; lane < 4; ++lane)
            h[lane] = (h[lane] ^ std::bit_cast<std::uint64_t>(values[i + lane])) * kPrime;
    for (; i < count; ++i) h[0] = (h[0] ^ std::bit_cast<std::uint64_t>(values[i])) * kPrime;
    return h[0] ^ std::rotl(h[1], 16) ^ std::rotl(h[2], 32) ^ std::rotl(h[3], 48);
}

}  // namespace

struct SeriesStatistics::KeptBlocks {
    struct Block {
        std::uint64_t fingerprint = 0;
        std::uint64_t leftOut = 0;  // the samples the filter left out
        bool known = false;
        bool withMkt = false;
        Summary summary;
    };
    std::map<const double*, std::vector<Block>> bySeries;

    Block& Of(const double* series, int block) {
        std::vector<Block>& list = bySeries[series];
        if (list.empty()) list.resize((CTarvikDoc::kSlots + kBlock - 1) / kBlock);
        return list[static_cast<std::size_t>(block)];
    }
};

SeriesStatistics::SeriesStatistics() : kept_(std::make_unique<KeptBlocks>()) {}
SeriesStatistics::~SeriesStatistics() = default;

SeriesFigures SeriesStatistics::Of(const double* series, const std::int32_t* stamps,
                                   SampleSpan span, bool withMkt, const SampleFilter& filter) {
    const int first = std::max(span.first, 0);
    const int last = std::min(span.last, CTarvikDoc::kLastSlot);
    Summary total;
    for (int start = first; start <= last;) {
        const int block = start / kBlock;
        const int blockEnd = (block + 1) * kBlock - 1;
        const int end = std::min(last, blockEnd);
        if (start % kBlock != 0 || end != blockEnd) {
            total.Merge(Summary::Of(series, start, end, withMkt, filter));
        } else {
            KeptBlocks::Block& kept = kept_->Of(series, block);
            const std::uint64_t fingerprint = Fingerprint(series + start, kBlock);
            const std::uint64_t leftOut = LeftOut(filter, start, end);
            if (!kept.known || kept.fingerprint != fingerprint || kept.leftOut != leftOut ||
                kept.withMkt != withMkt) {
                kept.summary = Summary::Of(series, start, end, withMkt, filter);
                kept.fingerprint = fingerprint;
                kept.leftOut = leftOut;
                kept.withMkt = withMkt;
                kept.known = true;
            }
            total.Merge(kept.summary);
        }
        start = end + 1;
    }

    SeriesFigures figures;
    figures.count = total.count;
    if (total.count == 0) return figures;
    figures.min = total.low;
    figures.max = total.high;
    figures.minSlot = total.lowSlot;
    figures.maxSlot = total.highSlot;
    figures.minTime = stamps[total.lowSlot];
    figures.maxTime = stamps[total.highSlot];
    // Values near the largest double overflow the sums: such a figure has none.
    const auto finite = [](double v) { return std::isfinite(v) ? std::optional(v) : std::nullopt; };
    figures.mean = finite(total.mean);
    if (total.count >= 2) figures.deviation = finite(std::sqrt(total.squares / (total.count - 1)));
    if (withMkt && !total.belowAbsoluteZero && total.arrhenius > 0)
        figures.mkt =
            finite(kActivationOverGas / -std::log(total.arrhenius / total.count) - kKelvinOffset);
    return figures;
}

const double* SeriesStatistics::SeriesOf(const CTarvikDoc& doc, int channel,
                                         StatisticsQuantity quantity) {
    switch (quantity) {
        case StatisticsQuantity::Humidity:
            return doc.Humidities(channel);
        case StatisticsQuantity::Temperature:
            break;
    }
    return doc.Temperatures(channel);
}

SeriesFigures SeriesStatistics::Of(const CTarvikDoc& doc, const DerivedSeries& derived, int channel,
                                   ShownQuantity quantity, SampleSpan span,
                                   std::optional<std::int64_t> from, std::optional<std::int64_t> to,
                                   int wetChannel) {
    return OfChannel(doc, derived.Series(quantity, channel), channel,
                     quantity == ShownQuantity::Temperature, span, from, to, wetChannel);
}

SeriesFigures SeriesStatistics::Of(const CTarvikDoc& doc, int channel, StatisticsQuantity quantity,
                                   SampleSpan span, std::optional<std::int64_t> from,
                                   std::optional<std::int64_t> to, int wetChannel) {
    return OfChannel(doc, SeriesOf(doc, channel, quantity), channel,
                     quantity == StatisticsQuantity::Temperature, span, from, to, wetChannel);
}

SeriesFigures SeriesStatistics::OfChannel(const CTarvikDoc& doc, const double* series, int channel,
                                          bool temperature, SampleSpan span,
                                          std::optional<std::int64_t> from,
                                          std::optional<std::int64_t> to, int wetChannel) {
    SampleFilter filter{doc.TimeStamps(), from, to, doc.HeldChannels(),
                        static_cast<std::uint16_t>(1u << channel)};
    // A value derived from a held wet-bulb value is no measurement either.
    if (!temperature && wetChannel >= 0 && wetChannel < CTarvikDoc::kChannels)
        filter.heldChannels = static_cast<std::uint16_t>(filter.heldChannels | (1u << wetChannel));
    return Of(series, doc.TimeStamps(), span, temperature, filter);
}

SampleSpan SpanOfTimes(const CTarvikDoc& doc, std::optional<std::int64_t> from,
                       std::optional<std::int64_t> to) {
    const SampleFilter inside{doc.TimeStamps(), from, to};
    const int n = doc.SampleCount();
    int first = 0;
    while (first < n && !inside.Takes(first)) ++first;
    int last = n - 1;
    while (last >= first && !inside.Takes(last)) --last;
    return {first, last};
}
