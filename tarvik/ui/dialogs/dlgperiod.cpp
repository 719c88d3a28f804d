#include "dlgperiod.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogtexts.h"
#include "dialogwidgets.h"

using namespace dialog_widgets;

CDlgPeriod::CDlgPeriod(const AcquisitionSettings& settings, Notice& notice, QWidget* parent)
    : QDialog(parent), settings_(settings), notice_(notice) {
    using namespace period_control;
    setWindowTitle(Text(dialog_text::kPeriodTitle));

    period_ = EditBox(this, kPeriod);
    period_->setText(QString::number(settings_.pollingPeriod));
    auto* save = Button(this, kSave, dialog_text::kSave);
    save->setAutoDefault(false);
    // Enter closes the dialog without saving: "Выход" is the button it presses.
    auto* exit = Button(this, kExit, dialog_text::kExit);
    exit->setDefault(true);
    connect(save, &QPushButton::clicked, this, &CDlgPeriod::OnSave);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label(this, Text(dialog_text::kPeriodLabel), period_), 0, 0, Qt::AlignHCenter);
    grid->addWidget(period_, 1, 0);
    grid->addWidget(save, 0, 1);
    grid->addWidget(exit, 1, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

CDlgPeriod::~CDlgPeriod() = default;

void CDlgPeriod::OnSave() {
    bool isInteger = false;
    const int period = period_->text().trimmed().toInt(&isInteger);
    const char* refusal = nullptr;
    if (!isInteger)
        refusal = dialog_text::kNotAnInteger;
    else if (period < kShortestPeriod)
        refusal = dialog_text::kPeriodTooShort;  // a run would never take a sample
    if (refusal != nullptr) {
        notice_.Show(refusal);
        period_->setFocus();
        period_->selectAll();
        return;
    }
    settings_.pollingPeriod = period;
    emit settingsSaved(settings_);
}
