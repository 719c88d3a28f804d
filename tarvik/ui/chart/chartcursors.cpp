#include "chartcursors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "analysistexts.h"
#include "chartgeometry.h"
#include "decimaltext.h"
#include "derivedseries.h"
#include "graphstate.h"
#include "programstate.h"
#include "storedstamp.h"
#include "tarvikdoc.h"
#include "tarviktexts.h"
#include "tarvikview.h"
#include "tools.h"
#include "toolsgraf.h"
#include "utf8text.h"

namespace {

constexpr int kGrip = 4;       // pixels either side of a cursor the mouse takes it by
constexpr int kLabelTop = 54;  // a cursor's time label, above the top frame line
constexpr int kBoxInset = 8;   // the read-out box inside the plot's corner
const QColor kColourA(170, 0, 120);
const QColor kColourB(0, 110, 170);

QString Comma(double value, bool sign = false) {
    QString text = QString::fromStdString(FixedDecimal(value, 2)).replace('.', ',');
    // A fall too small to show is no fall: "+0,00", not "-0,00".
    if (text == QStringLiteral("-0,00")) text.remove(0, 1);
    if (sign && !text.startsWith('-')) text.prepend('+');
    return text;
}

QString Pad(const QString& text, int width) {
    return text.rightJustified(width, ' ');
}

}  // namespace

ChartCursors::ChartCursors(CTarvikView& view, const CTarvikDoc& doc, const DerivedSeries& derived,
                           const GraphState& graph, const ProgramState& program)
    : QWidget(view.viewport()),
      view_(view),
      doc_(doc),
      derived_(derived),
      graph_(graph),
      program_(program) {
    setObjectName(QStringLiteral("chartCursors"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view.viewport()->rect());
    view.viewport()->installEventFilter(this);
    view.installEventFilter(this);
    hide();
}

SampleSpan ChartCursors::VisibleSpan(const CTarvikView& view, const GraphState& graph) {
    const int s = std::max<int>(1, graph.pixelsPerSample);
    const int scroll = view.ScrollX();
    const int first = std::max(0, chart::FloorDiv(scroll - chart::kMargin + s - 1, s));
    const int last =
        std::min(CTarvikDoc::kLastSlot,
                 chart::FloorDiv(scroll + view.VisibleWidth() - chart::kMargin - 1, s));
    return {first, last};
}

int ChartCursors::ViewportX(int sample) const {
    return chart::SampleX(sample, graph_.pixelsPerSample) - view_.ScrollX();
}

void ChartCursors::SetOn(bool on) {
    if (on == on_) return;
    on_ = on;
    dragging_ = -1;
    if (on_) {
        // Over the stored part of what is shown: while measuring, the
        // window's right side waits for samples that have not come yet.
        SampleSpan visible = VisibleSpan(view_, graph_);
        if (doc_.SampleCount() > visible.first)
            visible.last = std::min(visible.last, doc_.SampleCount() - 1);
        const int span = std::max(0, visible.last - visible.first);
        Place(visible.first + span / 3, visible.first + 2 * span / 3);
        if (view_.focusPolicy() == Qt::NoFocus) view_.setFocusPolicy(Qt::StrongFocus);
        view_.setFocus(Qt::OtherFocusReason);
    }
    setVisible(on_);
    Changed();
}

void ChartCursors::Place(int a, int b) {
    a_ = std::clamp(a, 0, CTarvikDoc::kLastSlot);
    b_ = std::clamp(b, 0, CTarvikDoc::kLastSlot);
    Changed();
}

void ChartCursors::Select(bool b) {
    selectedB_ = b;
    update();
}

void ChartCursors::Step(int samples) {
    if (selectedB_)
        Place(a_, b_ + samples);
    else
        Place(a_ + samples, b_);
}

SampleSpan ChartCursors::Between() const {
    return on_ ? SampleSpan::Between(a_, b_) : SampleSpan{0, -1};
}

void ChartCursors::Changed() {
    update();
    emit changed();
}

QStringList ChartCursors::ReadoutLines() const {
    const int n = doc_.SampleCount();
    const auto stampOf = [&](int i) -> std::optional<std::int32_t> {
        if (i < n) return doc_.TimeStamps()[i];
        return std::nullopt;
    };
    constexpr int kColumn = 9;
    QStringList lines;
    lines << QString::fromUtf8(UnitOf(graph_.shown)).leftJustified(8) +
                 Pad(Text(tarvik_text::kCursorA), kColumn) +
                 Pad(Text(tarvik_text::kCursorB), kColumn) +
                 Pad(Text(tarvik_text::kCursorDifference), kColumn) +
                 Pad(Text(tarvik_text::kCursorRate), kColumn);
    const std::optional<std::int32_t> ta = stampOf(a_);
    const std::optional<std::int32_t> tb = stampOf(b_);
    const double seconds =
        ta && tb ? static_cast<double>(StampTime(*tb)) - static_cast<double>(StampTime(*ta)) : 0.0;
    const QString none = Text(tarvik_text::kNoFigure);
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        if (!(program_.enabledMask & (1 << k))) continue;
        const double* series = derived_.Series(graph_.shown, k);
        const auto valueAt = [&](int i) -> std::optional<double> {
            if (i >= n || !SeriesStatistics::Counts(series[i])) return std::nullopt;
            return series[i];
        };
        const std::optional<double> va = valueAt(a_);
        const std::optional<double> vb = valueAt(b_);
        QString line =
            (Text(tarvik_text::kChannelPrefix) + QString::number(k + 1)).leftJustified(8);
        line += Pad(va ? Comma(*va) : none, kColumn) + Pad(vb ? Comma(*vb) : none, kColumn);
        if (va && vb) {
            line += Pad(Comma(*vb - *va, true), kColumn);
            line += Pad(seconds != 0 ? Comma((*vb - *va) / (seconds / 60.0), true) : none, kColumn);
        } else {
            line += Pad(none, kColumn) + Pad(none, kColumn);
        }
        lines << line;
    }
    QString span = none;
    if (ta && tb) {
        const long long total = static_cast<long long>(std::llround(std::fabs(seconds)));
        span = QStringLiteral("%1%2:%3:%4")
                   .arg(seconds < 0 ? QStringLiteral("−") : QString())
                   .arg(total / 3600, 2, 10, QLatin1Char('0'))
                   .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(total % 60, 2, 10, QLatin1Char('0'));
    }
    lines << Text(tarvik_text::kCursorSpan) + span;
    return lines;
}

QRect ChartCursors::ReadoutRect(const QStringList& lines) const {
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, ToolsGraf::TextRect(0, 0, line).width());
    const QSize size(width + 10, static_cast<int>(lines.size()) * ToolsGraf::kTextHeight + 8);
    QRect box(QPoint(view_.VisibleWidth() - chart::kMargin - kBoxInset - size.width(),
                     chart::kMargin + kBoxInset),
              size);
    for (int sample : {a_, b_}) {
        const int x = ViewportX(sample);
        if (x >= box.left() - kGrip && x <= box.right() + kGrip) {
            box.moveLeft(chart::kMargin + kBoxInset);
            break;
        }
    }
    return box;
}

void ChartCursors::paintEvent(QPaintEvent*) {
    if (!on_) return;
    QPainter painter(this);
    const double scale = view_.ChartScale();
    painter.scale(1.0 / scale, 1.0 / scale);  // drawn in chart pixels, as the chart
    painter.setFont(ToolsGraf::ChartFont());
    const int H = view_.WindowHeight();
    const int n = doc_.SampleCount();
    for (int which = 0; which < 2; ++which) {
        const int sample = which == 0 ? a_ : b_;
        const int x = ViewportX(sample);
        if (x < chart::kMargin || x >= view_.VisibleWidth())
            continue;  // out of view: drawn at nothing
        const QColor colour = which == 0 ? kColourA : kColourB;
        const bool selected = (which == 1) == selectedB_;
        painter.setPen(QPen(colour, selected ? 2 : 1, Qt::DashLine));
        painter.drawLine(x, chart::kMargin, x, H - chart::kMargin);
        QString label = Text(which == 0 ? tarvik_text::kCursorA : tarvik_text::kCursorB);
        if (sample < n)
            label += ' ' + QString::fromStdString(CTools::TimeText(doc_.TimeStamps()[sample]));
        const QRect text = ToolsGraf::TextRect(x + 3, kLabelTop, label).adjusted(-2, -1, 2, 1);
        painter.fillRect(text, colour);
        painter.setPen(Qt::white);
        painter.drawText(text, Qt::AlignCenter, label);
    }
    const QStringList lines = ReadoutLines();
    const QRect box = ReadoutRect(lines);
    painter.fillRect(box, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(
            QPoint(box.left() + 5, box.top() + 4 + (i + 1) * ToolsGraf::kTextHeight - 3), lines[i]);
}

bool ChartCursors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_.viewport() && event->type() == QEvent::Resize)
        setGeometry(view_.viewport()->rect());
    if (!on_) return false;
    if (watched == view_.viewport()) {
        const double scale = view_.ChartScale();  // mouse positions to chart pixels
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::LeftButton) break;
                const int x = static_cast<int>(std::lround(mouse->position().x() * scale));
                const int toA = std::abs(x - ViewportX(a_));
                const int toB = std::abs(x - ViewportX(b_));
                if (std::min(toA, toB) > kGrip * scale) break;
                dragging_ = toB < toA ? 1 : 0;
                Select(dragging_ == 1);
                return true;
            }
            case QEvent::MouseMove: {
                if (dragging_ < 0) break;
                const int s = std::max<int>(1, graph_.pixelsPerSample);
                const int graphX =
                    static_cast<int>(static_cast<QMouseEvent*>(event)->position().x() * scale) +
                    view_.ScrollX();
                const int sample =
                    static_cast<int>(std::lround(static_cast<double>(graphX - chart::kMargin) / s));
                if (dragging_ == 0)
                    Place(sample, b_);
                else
                    Place(a_, sample);
                break;  // the crosshair follows too
            }
            case QEvent::MouseButtonRelease:
                if (dragging_ >= 0) {
                    dragging_ = -1;
                    return true;
                }
                break;
            default:
                break;
        }
    }
    if (watched == &view_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Left:
                Step(-1);
                return true;
            case Qt::Key_Right:
                Step(1);
                return true;
            case Qt::Key_A:
                Select(false);
                return true;
            case Qt::Key_B:
                Select(true);
                return true;
            default:
                break;
        }
    }
    return false;
}
