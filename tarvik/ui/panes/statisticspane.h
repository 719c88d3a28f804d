#pragma once

#include <QWidget>

#include "seriesstatistics.h"

class ChartCursors;
class CTarvikDoc;
struct HumidityParameters;
class CTarvikView;
class ProgramState;
class QComboBox;
class QTableWidget;
struct GraphState;

// The pane «Статистика»: one row per shown channel with the count, minimum
// and maximum with their times, mean, standard deviation and MKT of the
// display mode's quantity, over the range chosen in the pane: the visible
// part of the chart (following zoom, scroll and new samples), the whole
// buffer, or the samples between the cursors. «Копировать» and Ctrl+C put
// the table on the clipboard as tab-separated text with a header line.
// Values the store knows as held (a refused reading's previous value; for
// humidity, the wet bulb's too) do not count.
class CStatisticsPane : public QWidget {
    Q_OBJECT

public:
    enum class Range { Visible, WholeBuffer, BetweenCursors };

    CStatisticsPane(const CTarvikDoc& doc, const GraphState& graph,
                    const HumidityParameters& humidity, const ProgramState& program,
                    const CTarvikView& view, const ChartCursors& cursors,
                    QWidget* parent = nullptr);
    ~CStatisticsPane() override;

    void SetRange(Range range);
    Range CurrentRange() const;
    SampleSpan Span() const;
    // Figures anew, unless nothing they depend on changed (or forced).
    void Refresh(bool force = false);
    // The table as the clipboard gets it.
    QString TabSeparated() const;
    void CopyToClipboard() const;
    QTableWidget* Table() const { return table_; }

    // The quantity the figures are of: the display mode's. A third display
    // mode maps to its quantity here.
    static StatisticsQuantity ShownQuantity(const GraphState& graph);

private:
    const CTarvikDoc& doc_;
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
