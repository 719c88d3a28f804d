#include "dlgsetparametrrh.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <iterator>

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
    for (int k = 1; k <= kChannelCount; ++k)
        channels << Text(dialog_text::kChannel) + QString::number(k);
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
    QStringList presets;
    for (const PsychrometerPreset& preset : kPsychrometerPresets) presets << Text(preset.name);
    presets << Text(dialog_text::kPresetOwn);
    preset_ = DropDownList(this, kPreset, presets);
    ShowPresetOf(coefficient_->text());
    // A preset fills the field; typing in the field shows its preset, if any.
    connect(preset_, &QComboBox::activated, this, [this](int index) {
        if (index < static_cast<int>(std::size(kPsychrometerPresets)))
            coefficient_->setText(Fixed3(kPsychrometerPresets[index].coefficient));
    });
    connect(coefficient_, &QLineEdit::textEdited, this, &CDlgSetParametrRh::ShowPresetOf);
    iceBulb_ = Numbered(new QCheckBox(Text(dialog_text::kIceBulb), this), kIceBulb);
    iceBulb_->setChecked(settings_.iceBulb);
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
    grid->addWidget(Label(this, Text(dialog_text::kPsychrometerLabel), preset_), 5, 0);
    grid->addWidget(preset_, 6, 0, 1, 2);
    grid->addWidget(Label(this, Text(dialog_text::kPressureLabel), pressure_), 7, 0);
    grid->addWidget(pressure_, 8, 0);
    grid->addWidget(iceBulb_, 9, 0, 1, 2);
    grid->addWidget(status_, 10, 0, 1, 2);
    grid->addWidget(save, 0, 1);
    grid->addWidget(exit, 1, 1);
    grid->setVerticalSpacing(2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

CDlgSetParametrRh::~CDlgSetParametrRh() = default;

bool CDlgSetParametrRh::CoefficientAllowed(float coefficient) {
    const bool preset = std::any_of(
        std::begin(kPsychrometerPresets), std::end(kPsychrometerPresets),
        [coefficient](const PsychrometerPreset& p) { return p.coefficient == coefficient; });
    return preset || (coefficient >= kLowestCoefficient && coefficient <= kHighestCoefficient);
}

void CDlgSetParametrRh::ShowPresetOf(const QString& coefficientText) {
    float typed = 0;
    int index = static_cast<int>(std::size(kPsychrometerPresets));  // "Свой"
    if (ParseTypedDecimal(coefficientText, &typed))
        for (std::size_t i = 0; i < std::size(kPsychrometerPresets); ++i)
            if (typed == kPsychrometerPresets[i].coefficient) index = static_cast<int>(i);
    preset_->setCurrentIndex(index);
}

void CDlgSetParametrRh::OnSave() {
    status_->clear();
    bool allTaken = true;
    float coefficient = 0;
    if (ParseTypedDecimal(coefficient_->text(), &coefficient)) {
        if (!CoefficientAllowed(coefficient)) {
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
    settings_.iceBulb = iceBulb_->isChecked();
    emit settingsSaved(settings_);
    if (allTaken) status_->setText(Text(dialog_text::kHumiditySaved));
}
