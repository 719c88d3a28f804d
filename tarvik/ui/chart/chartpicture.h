#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "channels.h"
#include "shownquantity.h"
#include "toolsgraf.h"

class CTarvikDoc;
class DerivedSeries;
class QPainter;

// What a picture of the chart shows: the samples first..last of a store,
// the channels of a mask in their colours, the Y limits (fitted to the
// values with a margin when not given). The quantity is the session's shown
// one; a store no session holds gives its temperatures or, with humidity,
// the humidities derived into it.
struct PictureRequest {
    QSize size{1600, 900};
    int first = 0;
    int last = -1;
    std::uint32_t channels = 0x3FF;
    std::optional<double> yMin;
    std::optional<double> yMax;
    std::array<unsigned long, 10> colors{};  // COLORREF, channel 1 first
};

// The chart as a picture, drawn by the chart's own code (grid, time labels,
// curves, value labels) over samples of its own that spread the samples of
// the request over the plot's whole width: each sample where they fit,
// else each column group's lowest and highest value in the order they
// came, so no peak is lost. Ticks and dotted lines keep apart whatever the
// number of samples. Time labels are the samples' own stamps, with the date
// under them when the range spans midnight; the legend of the shown
// channels, with their last values and the unit, stands in the top right
// corner.
class ChartPicture {
public:
    // The quantity of a session's store, as the session derived it.
    ChartPicture(const CTarvikDoc& doc, const DerivedSeries& derived, ShownQuantity quantity,
                 const PictureRequest& request);
    ~ChartPicture();
    ChartPicture(const ChartPicture&) = delete;
    ChartPicture& operator=(const ChartPicture&) = delete;

    // The sizes a picture may have: room for the margins and a plot, and no
    // more pixels than one image of them takes in memory (400 MB).
    static constexpr int kSmallestSide = 200;
    static constexpr int kLargestSide = 20000;
    static constexpr long long kMostPixels = 100'000'000;
    static bool SizeAllowed(QSize size);

    QSize Size() const { return request_.size; }
    // Draws on a painter of Size() (white background first).
    void Paint(QPainter& painter) const;
    QImage ToImage() const;
    // PNG or SVG by the file's extension (any case); an empty text when
    // written, else why not. Written as a whole or not at all (see
    // ReplaceFileAtomically).
    QString Save(const QString& path) const;
    static bool KnownExtension(const QString& path);

    // Where the value axis ends up: the limits drawn.
    double YMin() const { return yMin_; }
    double YMax() const { return yMax_; }
    // Where the picture's samples stand.
    const TimeAxis& Axis() const { return axis_; }

    // The date lines and the legend over a chart: shared with the window's
    // own picture of its visible part. lastValues: the text after each
    // channel's name, empty for none.
    // area: the graph pixels shown (the painter set up for graph
    // coordinates); H: the chart's height.
    static void DrawDates(QPainter& painter, const QRect& area, int H, const TimeAxis& axis, int n,
                          const std::int32_t* stamps);
    // At the top right of a picture `width` wide (picture coordinates).
    static void DrawLegend(QPainter& painter, int width, std::uint32_t channels,
                           const std::array<unsigned long, 10>& colors,
                           const std::array<QString, 10>& lastValues);

private:
    using ChannelSeries = std::array<const double*, kChannelCount>;
    void FillStore(const CTarvikDoc& doc, const ChannelSeries& from, ShownQuantity quantity);
    QByteArray Svg(const QString& title) const;

    PictureRequest request_;
    TimeAxis axis_;
    std::vector<std::int32_t> stamps_;                       // one per slot
    std::array<std::vector<double>, kChannelCount> series_;  // as many values
    double yMin_ = -50.0;                                    // the chart's own limits until fitted
    double yMax_ = 100.0;
    std::array<QString, 10> lastValues_;
};
