#include "dlgsetparametrrh.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "channels.h"
#include "dialogtexts.h"
#include "dialogwidgets.h"

using namespace dialog_widgets;

CDlgSetParametrRh::CDlgSetParametrRh(const AcquisitionSettings& settings, Notice& notice,
                                     QWidget* parent)
    : QDialog(parent), settings_(settings), notice_(notice) {
    using namespace humidity_control;
    setWindowTitle(Text(dialog_text::kHumidityTitle));

    // A list without an edit field, so the wet channel is always one of the ten.
    QStringList channels;
    for (int k = 1; k <= kChannelCount; ++k) channels << Text(dialog_text::kChannel) + QString::number(k);
    wetChannel_ = DropDownList(this, kWetChannel, channels);
    wetChannel_->setCurrentIndex(settings_.wetChannel);
    coefficient_ = EditBox(this, kCoefficient);
    coefficient_->setText(Fixed3(settings_.coefficient));
    pressure_ = EditBox(this, kPressure);
    pressure_->setText(Fixed3(settings_.pressure));
    status_ = EditBox(this, kStatus);
    status_->setReadOnly(true);  // it reports, the user has nothing to type there
    status_->setAccessibleName(Text(dialog_text::kHumidityStatusName));
    FitWidth(status_, {Text(dialog_text::kHumiditySaved)});
    auto* save = Button(this, kSave, dialog_text::kSave);
    save->setDefault(true);
    auto* exit = Button(this, kExit, dialog_text::kExit);
    exit->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &CDlgSetParametrRh::OnSave);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    // The coefficient's name takes two lines; the box is known by both.
    const QString coefficientName = Text(dialog_text::kCoefficientLabel1) + QLatin1Char(' ') +
                                    Text(dialog_text::kCoefficientLabel2);
    coefficient_->setAccessibleName(coefficientName);
    auto* coefficientLine1 = Label(this, Text(dialog_text::kCoefficientLabel1), coefficient_);
    auto* coefficientLine2 = Label(this, Text(dialog_text::kCoefficientLabel2), nullptr);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label(this, Text(dialog_text::kWetChannelLabel), wetChannel_), 0, 0,
                    Qt::AlignHCenter);
    grid->addWidget(wetChannel_, 1, 0);
    grid->addWidget(coefficientLine1, 2, 0);
    grid->addWidget(coefficientLine2, 3, 0);
    grid->addWidget(coefficient_, 4, 0);
    grid->addWidget(Label(this, Text(dialog_text::kPressureLabel), pressure_), 5, 0);
    grid->addWidget(pressure_, 6, 0);
    grid->addWidget(status_, 7, 0, 1, 2);
    grid->addWidget(save, 0, 1);
    grid->addWidget(exit, 1, 1);
    grid->setVerticalSpacing(2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

CDlgSetParametrRh::~CDlgSetParametrRh() = default;

void CDlgSetParametrRh::OnSave() {
    status_->clear();
    bool allTaken = true;
    float coefficient = 0;
    if (ParseTypedDecimal(coefficient_->text(), &coefficient)) {
        // The single-precision value against the double bounds: 0.6 and 0.8 pass.
        if (coefficient < kLowestCoefficient || coefficient > kHighestCoefficient) {
            notice_.Show(dialog_text::kBadCoefficient);
            return;
        }
        settings_.coefficient = coefficient;
    } else {
        notice_.Show(dialog_text::kBadCoefficient);
        allTaken = false;
    }
    float pressure = 0;
    if (ParseTypedDecimal(pressure_->text(), &pressure)) {
        settings_.pressure = pressure;
    } else {
        notice_.Show(dialog_text::kBadCoefficient);  // the same words for the pressure
        allTaken = false;
    }
    if (wetChannel_->currentIndex() >= 0) settings_.wetChannel = wetChannel_->currentIndex();
    emit settingsSaved(settings_);
    if (allTaken) status_->setText(Text(dialog_text::kHumiditySaved));
}
