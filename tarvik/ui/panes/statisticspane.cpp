#include "statisticspane.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

#include "analysistexts.h"
#include "chartcursors.h"
#include "decimaltext.h"
#include "graphstate.h"
#include "humidityparameters.h"
#include "programstate.h"
#include "storedstamp.h"
#include "tarvikdoc.h"
#include "tarviktexts.h"
#include "utf8text.h"

namespace {

constexpr int kColumns = static_cast<int>(std::size(tarvik_text::kStatisticsColumns));
// The columns of values, whose headers name the unit, and MKT among them.
constexpr bool kValueColumn[kColumns] = {false, false, true, false, true, false, true, true, true};
constexpr int kMktColumn = kColumns - 1;

// The headers for figures of `quantity`: "Мин, °C", "Среднее, %".
QStringList Headers(ShownQuantity quantity) {
    QStringList headers;
    for (int column = 0; column < kColumns; ++column) {
        QString header = Text(tarvik_text::kStatisticsColumns[column]);
        if (kValueColumn[column])
            header += QStringLiteral(", ") + QString::fromUtf8(UnitOf(quantity));
        headers << header;
    }
    return headers;
}

QString Figure(const std::optional<double>& value) {
    if (!value) return Text(tarvik_text::kNoFigure);
    return QString::fromStdString(FixedDecimal(*value, 2)).replace('.', ',');
}

QString TimeOf(const SeriesFigures& f, bool ofMax) {
    if (f.count == 0) return Text(tarvik_text::kNoFigure);
    return QString::fromStdString(
        LocalStampText(ofMax ? f.maxTime : f.minTime, "%d.%m.%Y %H:%M:%S"));
}

}  // namespace

CStatisticsPane::CStatisticsPane(const CTarvikDoc& doc, const DerivedSeries& derived,
                                 const GraphState& graph, const HumidityParameters& humidity,
                                 const ProgramState& program, const CTarvikView& view,
                                 const ChartCursors& cursors, QWidget* parent)
    : QWidget(parent),
      doc_(doc),
      derived_(derived),
      graph_(graph),
      humidity_(humidity),
      program_(program),
      view_(view),
      cursors_(cursors) {
    setObjectName(QStringLiteral("statisticsPane"));
    range_ = new QComboBox(this);
    range_->setObjectName(QStringLiteral("statisticsRange"));
    for (const char* text : {tarvik_text::kRangeVisible, tarvik_text::kRangeWholeBuffer,
                             tarvik_text::kRangeBetweenCursors})
        range_->addItem(Text(text));
    range_->setAccessibleName(Text(tarvik_text::kRangeVisible));
    auto* copy = new QPushButton(Text(tarvik_text::kCopy), this);
    copy->setObjectName(QStringLiteral("statisticsCopy"));
    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("statisticsTable"));
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* bar = new QHBoxLayout;
    bar->addWidget(range_, 1);
    bar->addWidget(copy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(bar);
    layout->addWidget(table_);

    connect(range_, &QComboBox::currentIndexChanged, this, [this] {
        range_->setAccessibleName(range_->currentText());
        Refresh(true);
    });
    connect(copy, &QPushButton::clicked, this, &CStatisticsPane::CopyToClipboard);
    auto* copyKey = new QShortcut(QKeySequence::Copy, this);
    copyKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copyKey, &QShortcut::activated, this, &CStatisticsPane::CopyToClipboard);
    connect(&cursors_, &ChartCursors::changed, this, [this] { Refresh(); });
    Refresh(true);
}

CStatisticsPane::~CStatisticsPane() = default;

void CStatisticsPane::SetRange(Range range) {
    range_->setCurrentIndex(static_cast<int>(range));
}

CStatisticsPane::Range CStatisticsPane::CurrentRange() const {
    return static_cast<Range>(range_->currentIndex());
}

SampleSpan CStatisticsPane::Span() const {
    const int n = doc_.SampleCount();
    SampleSpan span{0, n - 1};
    switch (CurrentRange()) {
        case Range::Visible:
            span = ChartCursors::VisibleSpan(view_, graph_);
            break;
        case Range::BetweenCursors:
            span = cursors_.Between();
            break;
        case Range::WholeBuffer:
            break;
    }
    span.last = std::min(span.last, n - 1);  // samples not taken yet have no figures
    return span;
}

void CStatisticsPane::Refresh(bool force) {
    if (!force && !isVisible()) return;
    const SampleSpan span = Span();
    const ShownQuantity quantity = graph_.shown;
    // The first and last stamps tell an opened file from the store before.
    const int n = doc_.SampleCount();
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                            .arg(span.first)
                            .arg(span.last)
                            .arg(static_cast<int>(quantity))
                            .arg(program_.enabledMask)
                            .arg(n)
                            .arg(n > 0 ? doc_.TimeStamps()[0] : 0)
                            .arg(n > 0 ? doc_.TimeStamps()[n - 1] : 0);
    if (!force && key == shownKey_) return;
    shownKey_ = key;

    table_->setHorizontalHeaderLabels(Headers(quantity));
    // MKT is a temperature's figure.
    table_->setColumnHidden(kMktColumn, quantity != ShownQuantity::Temperature);
    table_->setRowCount(0);
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        if (!(program_.enabledMask & (1 << k))) continue;
        const SeriesFigures f = statistics_.Of(doc_, derived_, k, quantity, span, std::nullopt,
                                               std::nullopt, humidity_.wetChannel);
        const int row = table_->rowCount();
        table_->insertRow(row);
        const QString cells[kColumns] = {Text(tarvik_text::kChannelPrefix) + QString::number(k + 1),
                                         QString::number(f.count),
                                         Figure(f.min),
                                         TimeOf(f, false),
                                         Figure(f.max),
                                         TimeOf(f, true),
                                         Figure(f.mean),
                                         Figure(f.deviation),
                                         Figure(f.mkt)};
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(row, column, item);
        }
    }
}

QString CStatisticsPane::TabSeparated() const {
    QStringList lines;
    QStringList header;
    for (int column = 0; column < kColumns; ++column)
        if (!table_->isColumnHidden(column)) header << table_->horizontalHeaderItem(column)->text();
    lines << header.join('\t');
    for (int row = 0; row < table_->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < kColumns; ++column) {
            if (table_->isColumnHidden(column)) continue;
            const QString text = table_->item(row, column)->text();
            // A spreadsheet takes an empty cell for no value.
            cells << (text == Text(tarvik_text::kNoFigure) ? QString() : text);
        }
        lines << cells.join('\t');
    }
    return lines.join('\n') + '\n';
}

void CStatisticsPane::CopyToClipboard() const {
    QApplication::clipboard()->setText(TabSeparated());
}
