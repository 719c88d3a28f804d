#pragma once

#include <QWidget>

#include "seriesstatistics.h"

class ChartCursors;
class CTarvikDoc;
class DerivedSeries;
struct HumidityParameters;
class CTarvikView;
class ProgramState;
class QComboBox;
class QTableWidget;
struct GraphState;

// The pane «Статистика»: one row per shown channel with the count, minimum
// and maximum with their times, mean and standard deviation of the quantity
// the chart shows, in the unit the header names, and MKT for temperatures
// (hidden for the others), over the range chosen in the pane: the visible
// part of the chart (following zoom, scroll and new samples), the whole
// buffer, or the samples between the cursors. «Копировать» and Ctrl+C put
// the table on the clipboard as tab-separated text with a header line.
// Values the store knows as held (a refused reading's previous value; for
// humidity and dew point, the wet bulb's too) do not count.
class CStatisticsPane : public QWidget {
    Q_OBJECT

public:
    enum class Range { Visible, WholeBuffer, BetweenCursors };

    CStatisticsPane(const CTarvikDoc& doc, const DerivedSeries& derived, const GraphState& graph,
                    const HumidityParameters& humidity, const ProgramState& program,
                    const CTarvikView& view, const ChartCursors& cursors,
                    QWidget* parent = nullptr);
    ~CStatisticsPane() override;

    void SetRange(Range range);
    Range CurrentRange() const;
    SampleSpan Span() const;
    // Figures anew, unless nothing they depend on changed (or forced).
    void Refresh(bool force = false);
    // The table as the clipboard gets it: the columns shown, with their headers.
    QString TabSeparated() const;
    void CopyToClipboard() const;
    QTableWidget* Table() const { return table_; }

private:
    const CTarvikDoc& doc_;
    const DerivedSeries& derived_;
    const GraphState& graph_;
    const HumidityParameters& humidity_;
    const ProgramState& program_;
    const CTarvikView& view_;
    const ChartCursors& cursors_;
    SeriesStatistics statistics_;  // kept: unchanged blocks are not read again
    QComboBox* range_ = nullptr;
    QTableWidget* table_ = nullptr;
    QString shownKey_;  // what the table shows now, to skip a refresh that changes nothing
};
