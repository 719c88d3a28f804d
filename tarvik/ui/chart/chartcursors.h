#pragma once

#include <QStringList>
#include <QWidget>

#include "seriesstatistics.h"

class CTarvikDoc;
class CTarvikView;
class DerivedSeries;
class ProgramState;
struct GraphState;

// The two measuring cursors A and B over the chart: vertical lines on two
// samples, each with its time at the top, and a read-out box listing each
// shown channel's value at A and at B in the quantity the chart shows (its
// unit heads the box), the difference B − A, its rate per minute and Δt,
// all from the samples' own time stamps. The cursors live in
// sample indices, so they stay on their samples while the chart scrolls; a
// cursor scrolled out of view is not drawn and still listed.
//
// A transparent layer over the chart's viewport: the chart draws as ever
// (crosshair included) and this draws on top. The mouse drags a cursor
// (press within a few pixels of it); the arrow keys move the selected one a
// sample a step, A and B select.
class ChartCursors : public QWidget {
    Q_OBJECT

public:
    ChartCursors(CTarvikView& view, const CTarvikDoc& doc, const DerivedSeries& derived,
                 const GraphState& graph, const ProgramState& program);

    bool On() const { return on_; }
    // On: A and B at one third and two thirds of the visible samples.
    void SetOn(bool on);
    int A() const { return a_; }
    int B() const { return b_; }
    void Place(int a, int b);  // both, kept inside the store
    void Select(bool b);       // which one the keys move
    bool BSelected() const { return selectedB_; }
    void Step(int samples);  // moves the selected one
    // The samples from A to B, both included, in either order; empty when off.
    SampleSpan Between() const;
    // The read-out box's lines: a heading with the unit, a line a shown
    // channel, Δt.
    QStringList ReadoutLines() const;

    // The samples the chart shows now, and x of sample i in the viewport.
    static SampleSpan VisibleSpan(const CTarvikView& view, const GraphState& graph);
    int ViewportX(int sample) const;  // chart pixels from the window's left edge

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the read-out box goes: the plot's top right, or its top left
    // when a cursor stands under it.
    QRect ReadoutRect(const QStringList& lines) const;
    void Changed();

    CTarvikView& view_;
    const CTarvikDoc& doc_;
    const DerivedSeries& derived_;
    const GraphState& graph_;
    const ProgramState& program_;
    bool on_ = false;
    int a_ = 0;
    int b_ = 0;
    bool selectedB_ = false;
    int dragging_ = -1;  // 0 A, 1 B
};
