#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

#include "derivedseries.h"

class QMenu;
class QPainter;
class QPrinter;

class CTarvikDoc;
class ProgramState;
struct GraphState;
namespace alarm_limits {
struct LimitsSettings;
}

// The time chart: one coloured curve per enabled channel over the grid, value
// labels at the left edge, time labels under the axis, and the crosshair with
// its two-line read-out. It paints only the visible part of the scroll extent,
// which grows to 864 000 pixels and more.
//
// The main frame owns the store, the graph state and the program-wide state
// and hands them in; the view reads the store and the program-wide mask and
// colours, and reads and writes the graph state.
class CTarvikView : public QAbstractScrollArea {
    Q_OBJECT

public:
    CTarvikView(const CTarvikDoc& doc, const DerivedSeries& derived, GraphState& graph,
                const ProgramState& program, QWidget* parent = nullptr);
    ~CTarvikView() override;

    // The drawing of one acquisition tick, called once the sample in `slot`
    // is stored (before the count advances): a pending layout first, then the
    // extent check, the newest segment of each curve, labels and read-out.
    void OnSampleStored(int slot);
    // Scroll sizes from the extent and a full redraw (Y limits, mask or
    // colours changed).
    void Relayout();
    // After the store was cleared (command 32773): extent 100 x 100, scroll
    // position at the start, re-layout.
    void OnStoreReset();
    // After a measurement file was opened (or a journal restored): the
    // redraw, from the first sample, over an extent that fits the file.
    void OnFileOpened();

    void Stretch();           // 32776
    void Compress();          // 32775
    void ToggleAutoScroll();  // 32785
    // What the chart and the views beside it show: temperatures (32791),
    // humidities (32779) or dew points (32830).
    void Show(ShownQuantity quantity);
    void Print();         // 57607: the print dialog, then printing
    void PrintPreview();  // 57609

    // The frame, grid and curves of `area` (graph pixels, the painter set
    // up for graph coordinates) on a white background; what a paint, a
    // print and a tick draw. A null area draws the whole extent.
    void DrawChartArea(QPainter& painter, const QRect& area) const;
    // The alarm limits drawn as dashed lines over the plot (each drawn
    // channel whose limits are on, the shown quantity's); null draws none.
    // The owner keeps them alive and calls Relayout() when they change.
    void SetLimits(const alarm_limits::LimitsSettings* limits) { limits_ = limits; }

    // Prints the part of the chart the window shows, fitted to the page.
    void PrintTo(QPrinter& printer) const;
    // Chart pixels per window pixel. The chart draws at the window's scale
    // while a plot fits; a window too low for one at a scale factor above 1
    // (a small screen at a large factor) gets the chart in device pixels,
    // the chart's own unit. Positions below are in chart pixels.
    double ChartScale() const;
    // H: the height of the view window, scroll bar and frame included.
    int WindowHeight() const;
    // The scroll position and the width the window shows.
    int ScrollX() const { return ScrollPosition().x(); }
    int VisibleWidth() const;
    // The width the frame and grid are drawn over: the scroll extent, or the
    // window's width where the window is wider, so the plot fills a larger
    // window; scrolling still follows the extent.
    int PlotWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void UpdateScrollSizes();
    void ScrollToEnd();
    // The extent check for n samples; true when the extent grew (the view
    // has then been laid out again, at the right end with auto-scroll).
    bool CheckExtent(int n);
    void ApplyExtentGrowth();
    // The read-out for client point q against the first n samples.
    void UpdateReadout(QPoint q, int n);
    QPoint ScrollPosition() const;
    // Window pixels to chart pixels, and a chart region to the window
    // pixels that show it.
    int ToChart(double windowPixels) const;
    QRegion ToWindow(const QRegion& chartRegion) const;
    // The shown quantity's series of a channel, as the session derived it.
    const double* Series(int channel) const;

    const CTarvikDoc& doc_;
    GraphState& graph_;
    const DerivedSeries& derived_;
    const ProgramState& program_;
    QMenu* editMenu_ = nullptr;  // pop-up 119
    QImage buffer_;              // a paint's chart pixels, reused
    const alarm_limits::LimitsSettings* limits_ = nullptr;
    bool pointerOutside_ = false;  // left the chart: no crosshair, no read-out
};
