#include "dlgcorrections.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <array>
#include <cmath>
#include <vector>

#include "decimaltext.h"
#include "dialogtexts.h"
#include "dialogwidgets.h"
#include "optionvalues.h"

using namespace dialog_widgets;

namespace {

enum Column { kChannelColumn, kReadingColumn, kCorrectionColumn, kColumns };

// Numbers as people write them here: a decimal comma.
QString CommaText(double value) {
    return QString::number(value, 'g', 10).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString CellText(const QTableWidget& table, int row, int column) {
    const QTableWidgetItem* item = table.item(row, column);
    return item ? item->text().trimmed() : QString();
}

}  // namespace

CDlgCorrections::CDlgCorrections(const ChannelCorrections& corrections, Save save, Ask ask,
                                 Notice& notice, QWidget* parent)
    : QDialog(parent),
      save_(std::move(save)),
      ask_(std::move(ask)),
      notice_(notice),
      hadCorrections_(!corrections.Empty()) {
    using namespace corrections_control;
    setWindowTitle(Text(dialog_text::kCorrectionsTitle));
    table_ = Numbered(new QTableWidget(0, kColumns, this), kTable);
    table_->setHorizontalHeaderLabels({Text(dialog_text::kCorrectionsChannelColumn),
                                       Text(dialog_text::kCorrectionsReadingColumn),
                                       Text(dialog_text::kCorrectionsValueColumn)});
    table_->setAccessibleName(windowTitle());
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setMinimumSize(380, 260);
    Fill(corrections);

    auto* add = Button(this, kAddRow, dialog_text::kCorrectionsAddRow);
    auto* remove = Button(this, kRemoveRow, dialog_text::kCorrectionsRemoveRow);
    auto* saveButton = Button(this, kSave, dialog_text::kSave);
    auto* exit = Button(this, kExit, dialog_text::kExit);
    for (QPushButton* button : {add, remove, exit}) button->setAutoDefault(false);
    saveButton->setDefault(true);
    connect(add, &QPushButton::clicked, this, &CDlgCorrections::AddRow);
    connect(remove, &QPushButton::clicked, this, [this] {
        if (table_->currentRow() >= 0) table_->removeRow(table_->currentRow());
    });
    connect(saveButton, &QPushButton::clicked, this, &CDlgCorrections::OnSave);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(table_, 0, 0, 5, 1);
    grid->addWidget(saveButton, 0, 1);
    grid->addWidget(exit, 1, 1);
    grid->addWidget(add, 2, 1);
    grid->addWidget(remove, 3, 1);
    grid->setRowStretch(4, 1);
}

CDlgCorrections::~CDlgCorrections() = default;

void CDlgCorrections::Fill(const ChannelCorrections& corrections) {
    table_->setRowCount(0);
    for (int k = 0; k < kChannelCount; ++k)
        for (const CorrectionPoint& point : corrections.Points(k)) {
            const int row = table_->rowCount();
            table_->insertRow(row);
            table_->setItem(row, kChannelColumn, new QTableWidgetItem(QString::number(k + 1)));
            table_->setItem(row, kReadingColumn, new QTableWidgetItem(CommaText(point.reading)));
            table_->setItem(row, kCorrectionColumn,
                            new QTableWidgetItem(CommaText(point.correction)));
        }
}

void CDlgCorrections::AddRow() {
    // Typing goes into the new row's first cell at once.
    const int row = table_->rowCount();
    table_->insertRow(row);
    for (int column = 0; column < kColumns; ++column)
        table_->setItem(row, column, new QTableWidgetItem());
    table_->setFocus(Qt::OtherFocusReason);
    table_->setCurrentCell(row, kChannelColumn);
    table_->editItem(table_->item(row, kChannelColumn));
}

void CDlgCorrections::keyPressEvent(QKeyEvent* event) {
    // Enter in the table ends an edit (the cell's editor has taken it);
    // it does not reach "Сохранить", the default button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget* focus = focusWidget();
    if (enter && focus != nullptr && (focus == table_ || table_->isAncestorOf(focus))) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDlgCorrections::ShowRowProblem(int row, const QString& problem) {
    notice_.Show((Text(dialog_text::kCorrectionsRow) + QString::number(row + 1) +
                  QStringLiteral(": ") + problem)
                     .toStdString());
}

void CDlgCorrections::OnSave() {
    std::array<std::vector<CorrectionPoint>, kChannelCount> points;
    QStringList largeRows;  // row numbers of corrections beyond the usual
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QString channelText = CellText(*table_, row, kChannelColumn);
        const QString readingText = CellText(*table_, row, kReadingColumn);
        const QString correctionText = CellText(*table_, row, kCorrectionColumn);
        if (channelText.isEmpty() && readingText.isEmpty() && correctionText.isEmpty()) continue;
        const auto channel = cli::ChannelIndexOf(channelText.toStdString());
        if (!channel) return ShowRowProblem(row, Text(dialog_text::kCorrectionsBadChannel));
        const auto reading = ParsePlainDecimal(readingText.toStdString());
        const auto correction = ParsePlainDecimal(correctionText.toStdString());
        if (!reading || !correction)
            return ShowRowProblem(row, Text(dialog_text::kCorrectionsBadNumber));
        if (!ChannelCorrections::ReadingInRange(*reading))
            return ShowRowProblem(row, Text(dialog_text::kCorrectionsReadingRange));
        if (!ChannelCorrections::CorrectionInRange(*correction))
            return ShowRowProblem(row, Text(dialog_text::kCorrectionsLimit));
        if (std::fabs(*correction) > dialog_text::kCorrectionsUsualLimit)
            largeRows << QString::number(row + 1);
        points[static_cast<std::size_t>(*channel)].push_back({*reading, *correction});
    }
    ChannelCorrections corrections;
    for (int k = 0; k < kChannelCount; ++k) {
        if (!corrections.Set(k, points[static_cast<std::size_t>(k)])) {
            notice_.Show((Text(dialog_text::kChannel) + QString::number(k + 1) +
                          QStringLiteral(": ") + Text(dialog_text::kCorrectionsTwinPoints))
                             .toStdString());
            return;
        }
    }
    if (!largeRows.isEmpty() &&
        !ask_(
            Text(dialog_text::kCorrectionsLargeQuestion).arg(largeRows.join(QStringLiteral(", ")))))
        return;
    if (corrections.Empty() && hadCorrections_ &&
        !ask_(Text(dialog_text::kCorrectionsDeleteAllQuestion)))
        return;
    const FileResult saved = save_(corrections);
    if (!saved.ok) {
        notice_.Show(saved.message);
        return;
    }
    Fill(corrections);  // sorted, as saved
    accept();
}
