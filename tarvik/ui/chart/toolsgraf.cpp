#include "toolsgraf.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chartgeometry.h"
#include "colorref.h"
#include "graphstate.h"
#include "tarviktexts.h"
#include "tools.h"

namespace {

constexpr int kDotOn = 3;     // a dotted line: 3 pixels on,
constexpr int kDotCycle = 6;  // 3 off
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;
constexpr int kTimeLabelLeft = ToolsGraf::kTimeLabelLeft;
constexpr int kTimeLabelDrop = 40;    // a time label stands 40 pixels above the window's bottom
constexpr int kDashOn = 6;            // a limit line: 6 pixels on,
constexpr int kDashCycle = 10;        // 4 off, counted from the value axis
constexpr int kTimeCaptionTop = 11;   // client y of the caption's time line
constexpr int kValueCaptionTop = 25;  // and of its value line
// Every time label is as wide as this one; the blank is part of it.
const QString kWidestTimeLabel = QStringLiteral("00:00:00 ");
// A pen w pixels wide: its centre line, then copies shifted up and left.
constexpr QPoint kPenShifts[3] = {QPoint(0, 0), QPoint(0, -1), QPoint(-1, 0)};

// The pixels a line from (x1, y1) to (x2, y2) paints, end pixel excluded;
// only horizontal and vertical lines.
QRect LinePixels(int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return {};
    if (x1 == x2) {
        const int top = y2 > y1 ? y1 : y2 + 1;
        return QRect(x1, top, 1, std::abs(y2 - y1));
    }
    const int left = x2 > x1 ? x1 : x2 + 1;
    return QRect(left, y1, std::abs(x2 - x1), 1);
}

// Where the time label of the sample at graph x starts.
QPoint TimeLabelAt(int sampleX, int H) {
    return {sampleX - kTimeLabelLeft, H - kTimeLabelDrop};
}

QString TimeLabel(std::int32_t stamp) {
    return QString::fromStdString(CTools::TimeText(stamp));
}

QFont MakeChartFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The largest size whose text cell fits 12 pixels, narrowed to digits
    // about 6 pixels wide, as the font of height 12 and width 6 was.
    for (int size = ToolsGraf::kTextHeight; size > 4; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).height() <= ToolsGraf::kTextHeight) break;
    }
    const int advance = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    if (advance > 0) font.setStretch(std::clamp(600 / advance, 50, 200));
    return font;
}

}  // namespace

int TimeAxis::X(int i) const {
    return chart::kMargin + static_cast<int>(std::lround(i * pixelsPerSample));
}

int TimeAxis::SampleAt(int x) const {
    return static_cast<int>(std::floor((x - chart::kMargin) / pixelsPerSample));
}

int TimeAxis::TickAt(int x) const {
    return static_cast<int>(std::floor((x - chart::kMargin) / TickPixels()));
}

int TimeAxis::LabelStride(int textWidth) const {
    // In whole pixels between dotted lines, rounded down: never too few.
    const int apart = static_cast<int>(TickPixels() * dottedEvery);
    return chart::TimeLabelStride(apart / chart::kDottedEvery, textWidth);
}

ToolsGraf::ToolsGraf(QPainter& painter, const QRect& area) : painter_(painter), area_(area) {}

ToolsGraf::~ToolsGraf() = default;

QPen ToolsGraf::CurvePen(unsigned long colorRef) {
    return QPen(FromColorRef(colorRef), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

const QFont& ToolsGraf::ChartFont() {
    static const QFont font = MakeChartFont();
    return font;
}

QRect ToolsGraf::TextRect(int x, int y, const QString& text) {
    return QRect(x, y, LayOut(text).width, kTextHeight);
}

QRect ToolsGraf::TimeLabelRect(int sampleX, int H) {
    const QPoint at = TimeLabelAt(sampleX, H);
    return TextRect(at.x(), at.y(), kWidestTimeLabel);
}

QRect ToolsGraf::CaptionRect() {
    // The longer line: the quantity's name, the widest read-out and the tail.
    const QString widest = QString::fromUtf8(tarvik_text::kCaptionTemperature) +
                           QString(chart::kValueAboveBlanks, QLatin1Char(' ')) +
                           QString::fromUtf8(tarvik_text::kCaptionTail);
    return TextRect(chart::kLabelX, kTimeCaptionTop, widest)
        .united(TextRect(chart::kLabelX, kValueCaptionTop, widest));
}

void ToolsGraf::Text(QPoint at, const QString& text) {
    Text(at.x(), at.y(), text);
}

void ToolsGraf::Text(int x, int y, const QString& text) {
    const LaidOutText& laidOut = LayOut(text);
    const QRect rect(x, y, laidOut.width, kTextHeight);
    if (!Visible(rect)) return;
    // Opaque: black text on white, placed by its top-left corner.
    painter_.fillRect(rect, Qt::white);
    painter_.setPen(Qt::black);
    painter_.drawStaticText(rect.topLeft(), laidOut.text);
}

const ToolsGraf::LaidOutText& ToolsGraf::LayOut(const QString& text) {
    // Laying out a text costs more than drawing it, and a chart repeats its
    // labels from paint to paint: keep the recent ones.
    static QHash<QString, LaidOutText> cache;
    const auto found = cache.constFind(text);
    if (found != cache.constEnd()) return *found;
    if (cache.size() >= 4096) cache.clear();
    LaidOutText laidOut{QStaticText(text), QFontMetrics(ChartFont()).horizontalAdvance(text)};
    laidOut.text.setTextFormat(Qt::PlainText);
    laidOut.text.prepare(QTransform(), ChartFont());
    return *cache.insert(text, laidOut);
}

void ToolsGraf::SolidLine(int x1, int y1, int x2, int y2) {
    QRect pixels = LinePixels(x1, y1, x2, y2);
    if (!area_.isNull()) pixels = pixels.intersected(area_);
    if (!pixels.isEmpty()) painter_.fillRect(pixels, Qt::black);
}

void ToolsGraf::DottedLine(int x1, int y1, int x2, int y2) {
    const QRect whole = LinePixels(x1, y1, x2, y2);
    const QRect pixels = area_.isNull() ? whole : whole.intersected(area_);
    if (pixels.isEmpty()) return;
    const bool vertical = x1 == x2;
    const int step = vertical ? (y2 > y1 ? 1 : -1) : (x2 > x1 ? 1 : -1);
    const int start = vertical ? y1 : x1;
    // A grid holds a few thousand dots: on an image they are written
    // straight into its pixels.
    if (const std::optional<DirectPixels> direct = Direct()) {
        const QRect shown = pixels.intersected(direct->clip);
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x) {
                const int t = ((vertical ? y : x) - start) * step;
                direct->At(x, y) = t % kDotCycle < kDotOn ? kBlack : kWhite;
            }
        return;
    }
    // Elsewhere (a picture file, a printer) one dashed line over a white
    // one: a file holds one line, not a shape per dot.
    painter_.fillRect(pixels, Qt::white);  // the gaps are opaque
    const int lo = vertical ? pixels.top() : pixels.left();
    const int hi = vertical ? pixels.bottom() : pixels.right();
    // Distances from the line's start of the first and last pixel shown.
    const int tFirst = std::min((lo - start) * step, (hi - start) * step);
    const int tLast = std::max((lo - start) * step, (hi - start) * step);
    // The edge where pixel t begins, seen from the line's start.
    const auto edge = [&](int t) { return start + t * step + (step < 0 ? 1 : 0); };
    const double across = (vertical ? x1 : y1) + 0.5;  // the pixels' centre line
    const QPointF from = vertical ? QPointF(across, edge(tFirst)) : QPointF(edge(tFirst), across);
    const QPointF to =
        vertical ? QPointF(across, edge(tLast + 1)) : QPointF(edge(tLast + 1), across);
    QPen dotted(Qt::black, 1, Qt::CustomDashLine, Qt::FlatCap);
    dotted.setDashPattern({kDotOn, kDotCycle - kDotOn});
    dotted.setDashOffset(tFirst % kDotCycle);
    painter_.setPen(dotted);
    painter_.drawLine(from, to);
}

int ToolsGraf::TimeLabelStride(const TimeAxis& axis) {
    return axis.LabelStride(TextRect(0, 0, QStringLiteral("00:00:00")).width());
}

float ToolsGraf::DrawGrid(int W, int H, double yMax, double yMin, const TimeAxis& axis, int n,
                          const std::int32_t* stamps) {
    using namespace chart;
    const ValueScale scale = MakeValueScale(yMax, yMin, H);
    painter_.setFont(ChartFont());
    const int axisY = H - kMargin;

    SolidLine(kMargin, kMargin, W, kMargin);  // the top frame line runs to W
    if (n > 0) Text(TimeLabelAt(kMargin, H), TimeLabel(stamps[0]));

    // Vertical pass over the ticks left of the time axis's end that the
    // area touches; a label reaches 20 pixels left and a label's width
    // right of its tick.
    const int end = W - kMargin;
    int last = -1;
    if (axis.TickPixels() > 0 && end > kMargin) {
        last = axis.TickAt(end - 1);
        while (last >= 0 && axis.TickX(last) >= end) --last;
        while (axis.TickX(last + 1) < end) ++last;
    }
    int first = 0;
    if (!area_.isNull() && last >= 0) {
        const int labelWidth = TextRect(0, 0, kWidestTimeLabel).width();
        first = std::max(first, axis.TickAt(area_.left() - labelWidth));
        last = std::min(last, axis.TickAt(area_.right() + kTimeLabelLeft) + 1);
    }
    // Every label the same stride whatever the area, so a partial paint
    // draws the labels a whole one would.
    const int labelStride = TimeLabelStride(axis);
    for (int j = first; j <= last; ++j) {
        const int x = axis.TickX(j);
        if (axis.Dotted(j)) {
            DottedLine(x, axisY, x, kMargin);
            if (axis.Labelled(j, n, labelStride))
                Text(TimeLabelAt(x, H), TimeLabel(stamps[j * axis.samplesPerTick]));
        } else {
            SolidLine(x, axisY, x, axisY - 4);
        }
    }

    // Horizontal pass: dotted every 100 pixels, 3-pixel ticks between.
    for (int y = axisY; y > kMargin; y -= kTickStep) {
        if (IsDottedRow(y, H))
            DottedLine(W - kMargin, y, kMargin, y);
        else
            SolidLine(kMargin + 3, y, kMargin, y);
    }

    SolidLine(kMargin, axisY, kMargin, kMargin);    // value axis
    SolidLine(kMargin, axisY, W - kMargin, axisY);  // time axis
    return scale.perPixel;
}

void ToolsGraf::DrawCurve(int H, const double* series, int n, float u, float yMinF, float yMaxF,
                          const TimeAxis& axis, const QPen& pen) {
    using namespace chart;
    if (n <= 0 || axis.pixelsPerSample <= 0 || H - kPlotExtra <= 0) return;
    const ValueScale scale{yMinF, yMaxF, u, H};
    int first = 0;
    int last = n;
    if (!area_.isNull()) {
        // Curves stay between the frame lines, widened by the pen.
        if (area_.bottom() < kMargin - kCurveReach || area_.top() > H - kMargin + kCurveReach)
            return;
        first = std::clamp(axis.SampleAt(area_.left() - kCurveReach), 0, n);
        last = std::clamp(axis.SampleAt(area_.right() + kCurveReach) + 1, 0, n);
        // A segment bridging missing samples may enter from the left.
        while (first > 0 && !IsDrawn(series[first])) --first;
    }
    // The polyline through the present samples (missing ones are bridged).
    // On an image: one-pixel lines as the pen's centre line and, for a wider
    // pen, copies shifted up and left, the pixels of a 2-pixel pen at a
    // fraction of a wide stroke's cost.
    points_.clear();
    for (int i = first; i <= n; ++i) {
        const double v = series[i];
        if (!IsDrawn(v)) continue;
        points_.emplace_back(axis.X(i), ValueY(v, scale));
        // Past the area: this was the first present sample beyond it.
        if (i >= last) break;
    }
    if (points_.size() < 2) return;
    const int width = std::max(1, pen.width());
    if (PlotDirect(pen.color(), width)) return;
    // Elsewhere (a picture file, a printer) the one polyline with the pen.
    painter_.setPen(pen);
    painter_.drawPolyline(points_.data(), static_cast<int>(points_.size()));
}

void ToolsGraf::DrawLimitLine(int W, int H, double value, double yMax, double yMin,
                              const QColor& colour) {
    using namespace chart;
    const std::optional<int> row = LimitRow(value, MakeValueScale(yMax, yMin, H));
    if (!row) return;
    int left = kMargin + 1;
    int right = W - kMargin - 1;
    if (!area_.isNull()) {
        if (*row < area_.top() || *row > area_.bottom()) return;
        left = std::max(left, area_.left());
        right = std::min(right, area_.right());
    }
    const int origin = kMargin + 1;
    for (int x = left - (left - origin) % kDashCycle; x <= right; x += kDashCycle) {
        const int from = std::max(x, left);
        const int to = std::min(x + kDashOn - 1, right);
        if (from <= to) painter_.fillRect(QRect(from, *row, to - from + 1, 1), colour);
    }
}

std::optional<ToolsGraf::DirectPixels> ToolsGraf::Direct() const {
    QPaintDevice* device = painter_.device();
    if (!device || device->devType() != QInternal::Image) return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    if (image->depth() != 32 || image->format() == QImage::Format_ARGB32 ||
        painter_.transform().type() > QTransform::TxTranslate ||
        painter_.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    DirectPixels direct;
    direct.origin = QPoint(static_cast<int>(painter_.transform().dx()),
                           static_cast<int>(painter_.transform().dy()));
    direct.clip = image->rect().translated(-direct.origin);
    if (!area_.isNull()) direct.clip &= area_;
    if (painter_.hasClipping()) direct.clip &= painter_.clipBoundingRect().toAlignedRect();
    direct.stride = image->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    // One detach for the whole pass, not one per pixel.
    direct.bits = reinterpret_cast<QRgb*>(image->bits());
    return direct;
}

bool ToolsGraf::PlotDirect(const QColor& colour, int width) {
    const std::optional<DirectPixels> direct = Direct();
    if (!direct) return false;
    const QRect& clip = direct->clip;
    if (clip.isEmpty()) return true;
    const QRgb rgb = colour.rgb();
    for (int w = 0; w < width && w < 3; ++w) {
        const QPoint shift = kPenShifts[w];
        for (std::size_t i = 1; i < points_.size(); ++i) {
            const QPoint a = points_[i - 1] + shift;
            const QPoint b = points_[i] + shift;
            if (std::max(a.x(), b.x()) < clip.left() || std::min(a.x(), b.x()) > clip.right())
                continue;
            // Bresenham from a to b, both ends painted.
            const int dx = std::abs(b.x() - a.x());
            const int dy = -std::abs(b.y() - a.y());
            const int sx = a.x() < b.x() ? 1 : -1;
            const int sy = a.y() < b.y() ? 1 : -1;
            int error = dx + dy;
            int x = a.x();
            int y = a.y();
            for (;;) {
                direct->Put(x, y, rgb);
                if (x == b.x() && y == b.y()) break;
                const int e2 = 2 * error;
                if (e2 >= dy) {
                    error += dy;
                    x += sx;
                }
                if (e2 <= dx) {
                    error += dx;
                    y += sy;
                }
            }
        }
    }
    return true;
}

void ToolsGraf::DrawValueLabels(int H, double yMax, double yMin) {
    painter_.setFont(ChartFont());
    for (const chart::ValueLabel& label : chart::ValueLabels(yMax, yMin, H))
        Text(chart::kLabelX, label.top, QString::fromStdString(label.text));
}

void ToolsGraf::InvertLine(int x1, int y1, int x2, int y2) {
    QRect pixels = LinePixels(x1, y1, x2, y2);
    if (!area_.isNull()) pixels = pixels.intersected(area_);
    if (pixels.isEmpty()) return;
    const QPainter::CompositionMode mode = painter_.compositionMode();
    painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter_.fillRect(pixels, Qt::black);  // the colour plays no part
    painter_.setCompositionMode(mode);
}

void ToolsGraf::EraseCross(GraphState& graph, int w, int h) {
    if (!graph.crosshairDrawn) return;
    InvertLine(graph.cursor.x, 0, graph.cursor.x, h);
    InvertLine(0, graph.cursor.y, w, graph.cursor.y);
    graph.crosshairDrawn = false;
}

void ToolsGraf::DrawCross(int x, int y, GraphState& graph, int w, int h) {
    if (graph.crosshairDrawn) {
        InvertLine(graph.cursor.x, 0, graph.cursor.x, h);
        InvertLine(0, graph.cursor.y, w, graph.cursor.y);
    } else {
        graph.crosshairDrawn = true;
    }
    InvertLine(x, 0, x, h);
    InvertLine(0, y, w, y);
    graph.cursor = {x, y};
}

void ToolsGraf::UpdateReadout(GraphState& graph, int H, int x, int y, const std::int32_t* stamps,
                              int n) {
    graph.valueReadout = chart::ValueReadout(graph.yMax, graph.yMin, H, y, graph.shown);
    graph.timeReadout = chart::TimeReadout(x, graph.pixelsPerSample, stamps, n);
}

void ToolsGraf::DrawCaption(const GraphState& graph) {
    painter_.setFont(ChartFont());
    const QString tail = QString::fromUtf8(tarvik_text::kCaptionTail);
    const char* name = tarvik_text::kCaptionTemperature;
    if (graph.shown == ShownQuantity::Humidity) name = tarvik_text::kCaptionHumidity;
    if (graph.shown == ShownQuantity::DewPoint) name = tarvik_text::kCaptionDewPoint;
    Text(chart::kLabelX, kValueCaptionTop,
         QString::fromUtf8(name) + QString::fromStdString(graph.valueReadout) + tail);
    Text(chart::kLabelX, kTimeCaptionTop,
         QString::fromUtf8(tarvik_text::kCaptionTime) + QString::fromStdString(graph.timeReadout) +
             tail);
}
