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
#include "humidityoptions.h"

using namespace dialog_widgets;

namespace {

// A field's number by the rule of every typed number; spaces around it are
// the field's, not the number's.
humidity_rules::Typed CoefficientIn(const QString& field) {
    return humidity_rules::Coefficient(field.trimmed().toStdString());
}

}  // namespace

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
    return humidity_rules::CoefficientAllowed(coefficient);
}

void CDlgSetParametrRh::ShowPresetOf(const QString& coefficientText) {
    const humidity_rules::Typed typed = CoefficientIn(coefficientText);
    int index = static_cast<int>(std::size(kPsychrometerPresets));  // "Свой"
    if (typed.problem == humidity_rules::Problem::None)
        for (std::size_t i = 0; i < std::size(kPsychrometerPresets); ++i)
            if (typed.value == kPsychrometerPresets[i].coefficient) index = static_cast<int>(i);
    preset_->setCurrentIndex(index);
}

std::string CDlgSetParametrRh::PressureProblemText() {
    return QStringLiteral("%1 (%2...%3 %4)")
        .arg(Text(dialog_text::kBadPressure))
        .arg(humidity_rules::kLowestPressure)
        .arg(humidity_rules::kHighestPressure)
        .arg(Text(dialog_text::kHectopascal))
        .toStdString();
}

void CDlgSetParametrRh::OnSave() {
    using humidity_rules::Problem;
    status_->clear();
    bool allTaken = true;
    const humidity_rules::Typed coefficient = CoefficientIn(coefficient_->text());
    if (coefficient.problem == Problem::None && CoefficientAllowed(coefficient.value)) {
        settings_.coefficient = coefficient.value;
    } else if (coefficient.problem == Problem::NotANumber) {
        notice_.Show(dialog_text::kBadCoefficient);
        allTaken = false;
    } else {
        // A number out of range stores nothing at all.
        notice_.Show(dialog_text::kBadCoefficient);
        return;
    }
    const humidity_rules::Typed pressure =
        humidity_rules::Pressure(pressure_->text().trimmed().toStdString());
    if (pressure.problem == Problem::None) {
        settings_.pressure = pressure.value;
    } else {
        notice_.Show(PressureProblemText());
        allTaken = false;
    }
    if (wetChannel_->currentIndex() >= 0) settings_.wetChannel = wetChannel_->currentIndex();
    settings_.iceBulb = iceBulb_->isChecked();
    emit settingsSaved(settings_);
    if (allTaken) status_->setText(Text(dialog_text::kHumiditySaved));
}
