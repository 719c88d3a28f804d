#pragma once

#include <QFont>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QStaticText>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "chartgeometry.h"

class QPainter;
struct GraphState;

// Where the samples stand along the time axis: sample i at graph x
// 70 + i x pixelsPerSample (rounded), a tick at every samplesPerTick-th
// sample and a dotted line, with its time label, at every dottedEvery-th
// tick. The window has whole pixels per sample, a tick at each and a dotted
// line at every tenth; a picture spreads its samples over its width and
// keeps its ticks and dotted lines far enough apart to read.
struct TimeAxis {
    double pixelsPerSample = 10;
    int samplesPerTick = 1;
    int dottedEvery = chart::kDottedEvery;

    static TimeAxis Window(int s) { return {static_cast<double>(s), 1, chart::kDottedEvery}; }
    int X(int i) const;
    int TickX(int j) const { return X(j * samplesPerTick); }
    double TickPixels() const { return pixelsPerSample * samplesPerTick; }
    // The sample and the tick at or left of graph x (either may be outside
    // those drawn).
    int SampleAt(int x) const;
    int TickAt(int x) const;
    bool Dotted(int j) const { return j > 0 && j % dottedEvery == 0; }
    // Whether tick j carries the time label of its sample: a dotted tick
    // whose sample is stored, and only every stride-th one where labels
    // would overprint each other.
    bool Labelled(int j, int n, int stride) const {
        return Dotted(j) && j * samplesPerTick < n && (j / dottedEvery) % stride == 0;
    }
    // The stride for labels textWidth wide (see chart::TimeLabelStride).
    int LabelStride(int textWidth) const;
};

// Drawing tools of the time chart for one pass over one surface: the grid
// with its time labels, the curves, the value labels, the caption and the
// crosshair. Made on the stack for a pass and dropped afterwards.
//
// Pixels land where the Windows drawing did: text is placed by its top-left
// corner, a line does not paint its end pixel, dotted lines are 3 pixels on
// and 3 off from their start with the gaps painted white. Only what falls
// into `area` (the painter's coordinates) is drawn, so a pass over a small
// rectangle of an 864 000-pixel extent costs what that rectangle holds; a
// null area draws everything.
class ToolsGraf {
public:
    explicit ToolsGraf(QPainter& painter, const QRect& area = QRect());
    virtual ~ToolsGraf();
    ToolsGraf(const ToolsGraf&) = delete;
    ToolsGraf& operator=(const ToolsGraf&) = delete;

    // Frame, grid, ticks and time labels of an extent W wide in a window H
    // high; returns the value of one pixel.
    float DrawGrid(int W, int H, double yMax, double yMin, const TimeAxis& axis, int n,
                   const std::int32_t* stamps);
    float DrawGrid(int W, int H, double yMax, double yMin, int s, int n,
                   const std::int32_t* stamps) {
        return DrawGrid(W, H, yMax, yMin, TimeAxis::Window(s), n, stamps);
    }
    // One channel's polyline over samples 0..n (n included); missing values
    // are bridged, values outside the limits run along the frame.
    void DrawCurve(int H, const double* series, int n, float u, float yMinF, float yMaxF,
                   const TimeAxis& axis, const QPen& pen);
    void DrawCurve(int H, const double* series, int n, float u, float yMinF, float yMaxF, int s,
                   const QPen& pen) {
        DrawCurve(H, series, n, u, yMinF, yMaxF, TimeAxis::Window(s), pen);
    }
    // An alarm limit: a thin dashed line across the plot of an extent W wide
    // (frame lines excluded) at the value's row; nothing for a value off the
    // scale. The dashes keep their places whatever part is drawn.
    void DrawLimitLine(int W, int H, double value, double yMax, double yMin, const QColor& colour);
    // The value labels at the left edge of the window (client coordinates).
    void DrawValueLabels(int H, double yMax, double yMin);

    // The crosshair by pixel inversion over a window w x h (client
    // coordinates); the state holds its point and whether it is drawn.
    void EraseCross(GraphState& graph, int w, int h);
    void DrawCross(int x, int y, GraphState& graph, int w, int h);
    // The two caption lines with the read-outs, the value's named after the
    // shown quantity (client coordinates).
    void DrawCaption(const GraphState& graph);

    // The read-out texts for the graph point (x, y) with the graph's shown
    // quantity and scale; a read-out draws nothing, so it needs no surface.
    static void UpdateReadout(GraphState& graph, int H, int x, int y, const std::int32_t* stamps,
                              int n);

    // A curve's pen: solid, 2 pixels wide, in the channel's colour (COLORREF).
    static QPen CurvePen(unsigned long colorRef);

    // The 12-pixel font of the chart: a text cell 12 pixels high, digits
    // about 6 pixels wide.
    static const QFont& ChartFont();
    static constexpr int kTextHeight = 12;
    // How far a curve's 2-pixel pen with round ends paints beyond its points.
    static constexpr int kCurveReach = 3;
    // The rectangle an opaque text takes when placed at (x, y).
    static QRect TextRect(int x, int y, const QString& text);
    // The rectangle the time label of the sample at graph x takes in a
    // window H high (the widest label: all labels are as wide).
    static QRect TimeLabelRect(int sampleX, int H);
    // How far left of its sample a time label starts.
    static constexpr int kTimeLabelLeft = 20;
    // The stride of the time labels on an axis.
    static int TimeLabelStride(const TimeAxis& axis);
    // The rectangle the caption may take, client coordinates.
    static QRect CaptionRect();

private:
    struct LaidOutText {
        QStaticText text;
        int width = 0;  // advance in pixels
    };
    static const LaidOutText& LayOut(const QString& text);
    bool Visible(const QRect& r) const { return area_.isNull() || area_.intersects(r); }
    void Text(int x, int y, const QString& text);
    void Text(QPoint at, const QString& text);
    void SolidLine(int x1, int y1, int x2, int y2);
    void DottedLine(int x1, int y1, int x2, int y2);
    void InvertLine(int x1, int y1, int x2, int y2);
    // The pixels of the surface when it is a plain 32-bit image under a
    // translation (the screen paints through one), so that lines can be
    // written without a paint call per run; nothing for a printer or a
    // transformed painter.
    struct DirectPixels {
        QRgb* bits = nullptr;  // the image's first pixel
        qsizetype stride = 0;  // pixels per image line
        QPoint origin;         // where the painter's (0, 0) lies in the image
        QRect clip;            // painter coordinates that may be written
        QRgb& At(int x, int y) const { return bits[(y + origin.y()) * stride + x + origin.x()]; }
        void Put(int x, int y, QRgb rgb) const {
            if (x >= clip.left() && x <= clip.right() && y >= clip.top() && y <= clip.bottom())
                At(x, y) = rgb;
        }
    };
    std::optional<DirectPixels> Direct() const;
    // The curve's points drawn into an image's pixels; false when the
    // surface is not a plain image.
    bool PlotDirect(const QColor& colour, int width);

    QPainter& painter_;
    QRect area_;
    std::vector<QPoint> points_;  // one curve's points, reused
};
