/*
 * Shows the stored samples as a scrolling chart and keeps the picture in step with new samples,
 * the pointer, zoom and scrolling. Handlers change the graph state and mark regions stale;
 * paintEvent does the drawing, building each stale rectangle in an image before copying it to the
 * window. DrawChartArea is shared by painting and printing, so both give the same grid, limit
 * lines and curves. Three coordinate systems meet here: window pixels, chart pixels (window pixels
 * times ChartScale) and graph pixels (chart pixels plus the scroll position). An extent change
 * must reach the scroll bars through UpdateScrollSizes before anyone scrolls to the end.
 */
#include "tarvikview.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "chartgeometry.h"
#include "colorref.h"
#include "commandtable.h"
#include "graphstate.h"
#include "limitsfile.h"
#include "programstate.h"
#include "tarvikdoc.h"
#include "tarviktexts.h"
#include "toolsgraf.h"

namespace {

constexpr int kEditMenuId = 119;

// The pixels a rectangle covers at `factor` times its scale.
QRect Scaled(const QRect& rect, double factor) {
    // Rounds outwards to whole pixels, so nothing the rectangle touches is lost: x 10, width 1 at
    // factor 1/1.5 spans 6.67 to 7.33 and becomes x 6, width 2.
    return QRectF(QPointF(rect.topLeft()) * factor, QSizeF(rect.size()) * factor).toAlignedRect();
}

void AddDisabledItem(QMenu* menu, const char* text, int id) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::number(id));
    action->setEnabled(false);  // nothing serves these commands
}

}  // namespace

// The view keeps references to all four arguments, so their owner must outlive it.
CTarvikView::CTarvikView(const CTarvikDoc& doc, const DerivedSeries& derived, GraphState& graph,
                         const ProgramState& program, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc), graph_(graph), derived_(derived), program_(program) {
    graph_.crosshairDrawn = false;
    viewport()->setCursor(Qt::BlankCursor);  // the crosshair stands for the pointer
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);  // every paint covers its region
    // A bar that is always there keeps the viewport's height from jumping when the extent outgrows
    // the window.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setObjectName(QStringLiteral("horizontalScroll"));

    editMenu_ = new QMenu(QString::fromUtf8(tarvik_text::kEditMenu), this);
    editMenu_->setObjectName(QString::number(kEditMenuId));
    editMenu_->setAccessibleName(editMenu_->title());
    AddDisabledItem(editMenu_, tarvik_text::kEditCut, tarvik_command::kEditCut);
    AddDisabledItem(editMenu_, tarvik_text::kEditCopy, tarvik_command::kEditCopy);
    AddDisabledItem(editMenu_, tarvik_text::kEditPaste, tarvik_command::kEditPaste);
    UpdateScrollSizes();
}

CTarvikView::~CTarvikView() = default;

// Looks the series up by the quantity shown at this moment. Fetch the pointer anew for each use:
// one kept across Show() would still belong to the previous quantity.
const double* CTarvikView::Series(int channel) const {
    return derived_.Series(graph_.shown, channel);
}

double CTarvikView::ChartScale() const {
    // Room for the margins, one dotted row and two value labels.
    constexpr int kLowest = chart::kPlotExtra + chart::kTickStep * chart::kDottedEvery;
    // The decision rests on the height in window pixels, before any scaling. Every conversion
    // below asks again, so a resize across the threshold switches them all together.
    const double ratio = viewport()->devicePixelRatioF();
    return ratio > 1.0 && height() < kLowest ? ratio : 1.0;
}

int CTarvikView::ToChart(double windowPixels) const {
    return static_cast<int>(std::lround(windowPixels * ChartScale()));
}

// Used for update regions: each rectangle grows to whole window pixels, so a one-pixel chart line
// is repainted completely even when it straddles two of them.
QRegion CTarvikView::ToWindow(const QRegion& chartRegion) const {
    const double scale = ChartScale();
    if (scale == 1.0) return chartRegion;
    QRegion shown;
    for (const QRect& rect : chartRegion) shown += Scaled(rect, 1.0 / scale);
    return shown;
}

int CTarvikView::WindowHeight() const {
    return ToChart(height());
}

int CTarvikView::VisibleWidth() const {
    return ToChart(viewport()->width());
}

QPoint CTarvikView::ScrollPosition() const {
    return {ToChart(horizontalScrollBar()->value()), ToChart(verticalScrollBar()->value())};
}

int CTarvikView::PlotWidth() const {
    // An extent of 100 in a window 800 wide gives 800; an extent of 5000 gives 5000.
    return std::max(graph_.scrollExtent.width, VisibleWidth());
}

void CTarvikView::UpdateScrollSizes() {
    const auto apply = [](QScrollBar* bar, int total, int visible) {
        // A total smaller than the window gives the range 0 to 0. Shrinking the range can move the
        // bar's value, which calls scrollContentsBy, Relayout and this method again; that ends
        // there because the value then lies within the range.
        bar->setRange(0, std::max(0, total - visible));
        bar->setPageStep(std::max(1, total / 10));
        bar->setSingleStep(std::max(1, total / 100));
    };
    // The bars count window pixels.
    const double scale = ChartScale();
    // Rounded up so the last chart pixels can be scrolled to: an extent of 1000 at scale 1.5 needs
    // 667 window pixels, not 666.
    apply(horizontalScrollBar(), static_cast<int>(std::ceil(graph_.scrollExtent.width / scale)),
          viewport()->width());
    apply(verticalScrollBar(), static_cast<int>(std::ceil(graph_.scrollExtent.height / scale)),
          viewport()->height());
}

void CTarvikView::ScrollToEnd() {
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}

void CTarvikView::Relayout() {
    // The full repaint requested below wipes the crosshair, so it no longer counts as drawn.
    graph_.crosshairDrawn = false;
    UpdateScrollSizes();
    viewport()->update();
}

bool CTarvikView::CheckExtent(int n) {
    // GrowExtent updates the width it is given, so by the time it returns true only the scroll
    // bars and the picture lag behind.
    if (!chart::GrowExtent(graph_.scrollExtent.width, n, graph_.pixelsPerSample)) return false;
    ApplyExtentGrowth();
    return true;
}

void CTarvikView::ApplyExtentGrowth() {
    if (graph_.autoScroll) {
        // The bar's maximum must follow the new extent first, or ScrollToEnd would stop at the old
        // end.
        UpdateScrollSizes();
        ScrollToEnd();
    }
    Relayout();
}

void CTarvikView::UpdateReadout(QPoint q, int n) {
    if (pointerOutside_) {
        // Nothing lies under a pointer that is not over the chart.
        graph_.timeReadout.clear();
        graph_.valueReadout.clear();
        return;
    }
    const QPoint scroll = ScrollPosition();
    // The pointer is in chart pixels of the window, while the read-out wants graph pixels: x 40
    // with the chart scrolled by 500 reads the sample at 540.
    ToolsGraf::UpdateReadout(graph_, WindowHeight(), q.x() + scroll.x(), q.y() + scroll.y(),
                             doc_.TimeStamps(), n);
}

void CTarvikView::OnSampleStored(int slot) {
    if (graph_.layoutPending) {
        graph_.layoutPending = false;
        Relayout();
    }
    CheckExtent(slot);

    // What the newest sample changes: its segment in every enabled curve,
    // reaching back over missing samples, and the segment to the next slot,
    // which the picture shows with whatever that slot holds.
    const int s = graph_.pixelsPerSample;
    // The leftmost sample whose segment changes. With slot 10 stored and a channel's sample 9
    // missing, its line now runs from 8 to 10, so the repaint starts at 8. A channel with no
    // earlier value leaves this at the slot.
    int from = slot;
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        if (!(program_.enabledMask & (1 << k))) continue;
        const double* series = Series(k);
        int j = slot - 1;
        while (j >= 0 && !chart::IsDrawn(series[j])) --j;
        if (j >= 0) from = std::min(from, j);
    }
    const int scrollX = ScrollPosition().x();
    const int left = chart::SampleX(from, s) - ToolsGraf::kCurveReach - scrollX;
    const int right = chart::SampleX(slot + 1, s) + ToolsGraf::kCurveReach - scrollX;
    QRegion changed(QRect(left, 0, right - left + 1, ToChart(viewport()->height())));
    // The time label this sample brings.
    const int H = WindowHeight();
    if (slot == 0 || chart::IsDottedSample(slot))
        changed += ToolsGraf::TimeLabelRect(chart::SampleX(slot, s) - scrollX, H);

    // The tick's read-out reaches the sample before the newest.
    UpdateReadout(QPoint(graph_.cursor.x, graph_.cursor.y), slot);
    changed += ToolsGraf::CaptionRect();
    viewport()->update(ToWindow(changed));
}

void CTarvikView::OnStoreReset() {
    // Set before the bars are sized, so they shrink to the emptied chart and the old position
    // cannot survive.
    graph_.scrollExtent = {100, 100};
    UpdateScrollSizes();
    horizontalScrollBar()->setValue(0);
    Relayout();
}

void CTarvikView::OnFileOpened() {
    // The file is shown from its first sample, over an extent of its own:
    // neither scrolled past a shorter file's end nor to the end of its own.
    graph_.scrollExtent.width = 0;
    CheckExtent(doc_.SampleCount());
    // CheckExtent lays out only when the extent grew, so the bars are sized here for the other
    // case. The return to 0 comes after it because growth with auto-scroll on moves to the right
    // end.
    UpdateScrollSizes();
    horizontalScrollBar()->setValue(0);
    UpdateReadout(QPoint(graph_.cursor.x, graph_.cursor.y), doc_.SampleCount());
    viewport()->update();
}

void CTarvikView::Stretch() {
    chart::Stretch(graph_.pixelsPerSample, graph_.scrollExtent.width, graph_.zoomSpan);
    Relayout();
}

void CTarvikView::Compress() {
    // Below the floor nothing happens at all; even the scroll position stays.
    if (graph_.pixelsPerSample < chart::kZoomCompressFloor) return;
    horizontalScrollBar()->setValue(0);
    chart::Compress(graph_.pixelsPerSample, graph_.scrollExtent.width, graph_.zoomSpan);
    Relayout();
}

void CTarvikView::ToggleAutoScroll() {
    if (graph_.autoScroll) {
        // Switching off leaves the chart where it is. Switching on goes to the end at once, since
        // ApplyExtentGrowth would otherwise do so only at the next growth.
        graph_.autoScroll = false;
        return;
    }
    graph_.autoScroll = true;
    ScrollToEnd();
    viewport()->update();
}

void CTarvikView::Show(ShownQuantity quantity) {
    graph_.shown = quantity;
    // A read-out under a pointer that has not moved takes the new unit.
    if (!graph_.valueReadout.empty())
        UpdateReadout(QPoint(graph_.cursor.x, graph_.cursor.y), doc_.SampleCount());
    viewport()->update();
}

void CTarvikView::DrawChartArea(QPainter& painter, const QRect& area) const {
    // The fill comes first because the image in paintEvent is reused and still holds earlier
    // pixels.
    if (!area.isNull()) painter.fillRect(area, Qt::white);
    ToolsGraf tools(painter, area);
    const int H = WindowHeight();
    const int n = doc_.SampleCount();
    const int s = graph_.pixelsPerSample;
    const int W = PlotWidth();
    // The grid returns the value scale's units per pixel, which the curves take over, so both
    // place a value on the same row.
    const float u = tools.DrawGrid(W, H, graph_.yMax, graph_.yMin, s, n, doc_.TimeStamps());
    const chart::ValueScale scale = chart::MakeValueScale(graph_.yMax, graph_.yMin, H);
    // Limit lines under the curves, so a curve at its limit stays whole.
    for (int k = 0; limits_ != nullptr && k < CTarvikDoc::kChannels; ++k) {
        const alarm_limits::ChannelLimits& channel = limits_->channels[static_cast<std::size_t>(k)];
        // Limits are set on temperatures and humidities; dew points have none.
        if (!(program_.enabledMask & (1 << k)) || !channel.enabled ||
            graph_.shown == ShownQuantity::DewPoint)
            continue;
        const alarm_limits::Limits& shown =
            graph_.shown == ShownQuantity::Temperature ? channel.temperature : channel.humidity;
        const QColor colour = FromColorRef(program_.colors[static_cast<std::size_t>(k)]);
        for (const std::optional<double>& limit : {shown.low, shown.high})
            if (limit) tools.DrawLimitLine(W, H, *limit, graph_.yMax, graph_.yMin, colour);
    }
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        // Bit k stands for channel k: a mask of 5 draws channels 0 and 2.
        if (!(program_.enabledMask & (1 << k))) continue;
        tools.DrawCurve(H, Series(k), n, u, scale.yMin, scale.yMax, s,
                        ToolsGraf::CurvePen(program_.colors[static_cast<std::size_t>(k)]));
    }
}

void CTarvikView::paintEvent(QPaintEvent* event) {
    // The extent check of a paint; growing lays the view out again once
    // this paint is over, and one more paint follows.
    if (chart::GrowExtent(graph_.scrollExtent.width, doc_.SampleCount(), graph_.pixelsPerSample))
        QMetaObject::invokeMethod(this, &CTarvikView::ApplyExtentGrowth, Qt::QueuedConnection);

    const int H = WindowHeight();
    const QPoint scroll = ScrollPosition();
    const double scale = ChartScale();
    QPainter painter(viewport());
    for (const QRect& rect : event->region()) {
        // The chart through an image of this rectangle in chart pixels,
        // whose pixels the curves are drawn into directly; the value
        // labels, the caption and the crosshair over it.
        const QRect chartRect = scale == 1.0 ? rect : Scaled(rect, scale);
        // The image is replaced only when a side is too short, and then made at least as large as
        // the viewport in chart pixels, so later rectangles usually fit. Its 32-bit format without
        // alpha is one that ToolsGraf can write into directly.
        if (buffer_.width() < chartRect.width() || buffer_.height() < chartRect.height())
            buffer_ = QImage(chartRect.size().expandedTo(viewport()->size() * scale),
                             QImage::Format_RGB32);
        {
            QPainter chartPainter(&buffer_);
            chartPainter.setClipRect(QRect(QPoint(0, 0), chartRect.size()));
            // Graph coordinates: with scroll 500 and a rectangle at x 40, graph x 540 lands in
            // image column 0. This must remain a pure shift, because ToolsGraf gives up direct
            // pixel access under scaling; the scale is applied when the image is copied.
            chartPainter.translate(-chartRect.topLeft() - scroll);
            DrawChartArea(chartPainter, chartRect.translated(scroll));
            // Undoes the scroll part only, so the value labels, caption and crosshair stay fixed
            // in the window while the curves move beneath them.
            chartPainter.translate(scroll);
            ToolsGraf tools(chartPainter, chartRect);
            tools.DrawValueLabels(H, graph_.yMax, graph_.yMin);
            tools.DrawCaption(graph_);
            // DrawCross inverts pixels and first inverts the old cross if one counts as drawn. At
            // an unchanged cursor the two would cancel out and leave no cross, so the flag is
            // cleared for each rectangle.
            graph_.crosshairDrawn = false;  // this rectangle was drawn afresh
            if (!pointerOutside_)
                tools.DrawCross(graph_.cursor.x, graph_.cursor.y, graph_, ToChart(width()), H);
        }
        // The outward rounding can make the image wider than the rectangle: x 1, width 1 at scale
        // 1.5 becomes chart pixels 1 to 3, or 0.67 to 2 in the window. The clip keeps the surplus
        // off the neighbouring pixel.
        painter.setClipRect(rect);
        painter.drawImage(
            QRectF(QPointF(chartRect.topLeft()) / scale, QSizeF(chartRect.size()) / scale), buffer_,
            QRectF(QPoint(0, 0), chartRect.size()));
    }
}

void CTarvikView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();  // H is taken anew, so everything moves
}

void CTarvikView::scrollContentsBy(int, int) {
    // The existing pixels are not shifted, since the labels, caption and crosshair do not scroll
    // with the curves.
    Relayout();
}

void CTarvikView::mouseMoveEvent(QMouseEvent* event) {
    pointerOutside_ = false;
    const QPoint q(ToChart(event->position().x()), ToChart(event->position().y()));
    const int w = ToChart(width());
    // The old lines are noted before the cursor moves on. Only these two strips, the two new ones
    // and the caption are repainted, not the whole chart.
    const QRect old_column(graph_.cursor.x, 0, 1, WindowHeight());
    const QRect old_row(0, graph_.cursor.y, w, 1);
    UpdateReadout(q, doc_.SampleCount());
    graph_.cursor = {q.x(), q.y()};
    QRegion changed = ToolsGraf::CaptionRect();
    changed += old_column;
    changed += old_row;
    changed += QRect(q.x(), 0, 1, WindowHeight());
    changed += QRect(0, q.y(), w, 1);
    viewport()->update(ToWindow(changed));
    QAbstractScrollArea::mouseMoveEvent(event);
}

bool CTarvikView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        // The crosshair and its read-out go with the pointer.
        pointerOutside_ = true;
        // With the flag set this only clears the texts, so the arguments play no part. The cursor
        // keeps its last position, which tells the lines below where to remove the crosshair.
        UpdateReadout({}, 0);
        QRegion changed = ToolsGraf::CaptionRect();
        changed += QRect(graph_.cursor.x, 0, 1, WindowHeight());
        changed += QRect(0, graph_.cursor.y, ToChart(width()), 1);
        viewport()->update(ToWindow(changed));
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CTarvikView::wheelEvent(QWheelEvent* event) {
    event->accept();  // the wheel neither scrolls nor zooms
}

void CTarvikView::contextMenuEvent(QContextMenuEvent* event) {
    // Returns at once while the menu stays open, which works because the menu is a child of the
    // view and not a local.
    editMenu_->popup(event->globalPos());
}

void CTarvikView::PrintTo(QPrinter& printer) const {
    QPainter painter(&printer);
    // A printer that cannot be painted on ends the job here without a message.
    if (!painter.isActive()) return;
    const QRect area(ScrollPosition(), QSize(VisibleWidth(), ToChart(viewport()->height())));
    const QRect page = painter.viewport();
    // The smaller ratio fits both sides without distortion: an area of 800 x 600 on a page of 4000
    // x 2400 gives 5 and 4, so it prints at 4 times, 3200 x 2400.
    const double factor = std::min(static_cast<double>(page.width()) / area.width(),
                                   static_cast<double>(page.height()) / area.height());
    painter.scale(factor, factor);
    // Follows the scaling, so the shift counts in graph pixels and puts the area's corner at the
    // page's origin. The clip after it is in graph pixels too.
    painter.translate(-area.topLeft());
    painter.setClipRect(area);
    DrawChartArea(painter, area);
}

void CTarvikView::Print() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintTo(printer);
}

void CTarvikView::PrintPreview() {
    QPrintPreviewDialog dialog(this);
    // The dialog asks for the pages whenever it needs them, and each request draws the chart as it
    // stands at that moment.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintTo(*printer); });
    dialog.exec();
}
