#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class CTarvikDoc;
class CTarvikView;
class ProgramState;
class QPainter;
struct GraphState;

// What a picture of the chart shows: the samples first..last of a store,
// the channels of a mask in their colours, one quantity, the Y limits (fitted
// to the values with a margin when not given).
struct PictureRequest {
    QSize size{1600, 900};
    int first = 0;
    int last = -1;
    std::uint32_t channels = 0x3FF;
    bool humidity = false;
    std::optional<double> yMin;
    std::optional<double> yMax;
    std::array<unsigned long, 10> colors{};  // COLORREF, channel 1 first
};

// The chart as a picture, drawn by the chart's own code (grid, time labels,
// curves, value labels) over a store of its own that holds the samples of
// the request spread over the picture's width: whole pixels per sample
// where they fit, else each column group's lowest and highest value in the
// order they came, so no peak is lost. Time labels are the samples' own
// stamps, with the date under them when the range spans midnight; the
// legend of the shown channels, with their last values, stands in the top
// right corner.
class ChartPicture {
public:
    ChartPicture(const CTarvikDoc& doc, const PictureRequest& request);
    ~ChartPicture();
    ChartPicture(const ChartPicture&) = delete;
    ChartPicture& operator=(const ChartPicture&) = delete;

    QSize Size() const { return request_.size; }
    // Draws on a painter of Size() (white background first).
    void Paint(QPainter& painter) const;
    QImage ToImage() const;
    // PNG or SVG by the file's extension (any case); an empty text when
    // written, else why not. Written through a temporary file: a failed
    // write leaves nothing.
    QString Save(const QString& path) const;
    static bool KnownExtension(const QString& path);

    // Where the value axis ends up: the limits drawn.
    double YMin() const;
    double YMax() const;

    // The date lines and the legend over a chart drawn by the view: shared
    // with the window's own picture of its visible part. lastValues: the
    // text after each channel's name, empty for none.
    // area: the graph pixels shown (the painter set up for graph
    // coordinates); H: the chart's height.
    static void DrawDates(QPainter& painter, const QRect& area, int H, int s, int n,
                          const std::int32_t* stamps);
    // At the top right of a picture `width` wide (picture coordinates).
    static void DrawLegend(QPainter& painter, int width, std::uint32_t channels,
                           const std::array<unsigned long, 10>& colors,
                           const std::array<QString, 10>& lastValues);

private:
    void FillStore(const CTarvikDoc& doc);

    PictureRequest request_;
    std::unique_ptr<CTarvikDoc> store_;
    std::unique_ptr<GraphState> graph_;
    std::unique_ptr<ProgramState> program_;
    std::unique_ptr<CTarvikView> view_;
    std::array<QString, 10> lastValues_;
};
