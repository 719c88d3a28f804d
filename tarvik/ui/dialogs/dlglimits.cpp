#include "dlglimits.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "windowalarms.h"
#include "dialogtexts.h"
#include "dialogwidgets.h"
#include "limitsentry.h"

using namespace dialog_widgets;

namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CDlgLimits::CDlgLimits(WindowAlarms& alarms, Notice& notice, QWidget* parent)
    : QDialog(parent), alarms_(alarms), notice_(notice) {
    using namespace limits_control;
    setWindowTitle(Text(dialog_text::kLimitsTitle));
    const alarm_limits::LimitsSettings& settings = alarms_.Settings();

    auto* grid = new QGridLayout(this);
    const char* columns[] = {dialog_text::kLimitsEnabledColumn, dialog_text::kTemperatureLowColumn,
                             dialog_text::kTemperatureHighColumn, dialog_text::kHumidityLowColumn,
                             dialog_text::kHumidityHighColumn};
    for (int column = 0; column < 5; ++column)
        grid->addWidget(Label(this, Text(columns[column]), nullptr), 0, column, Qt::AlignHCenter);
    for (int k = 0; k < 10; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const alarm_limits::ChannelLimits& limits = settings.channels[i];
        Row& row = rows_[i];
        const QString name = Text(dialog_text::kChannel) + QString::number(k + 1);
        row.enabled = new QCheckBox(name, this);
        row.enabled->setObjectName(QString::number(kFirstRow + kRowStep * k));
        row.enabled->setAccessibleName(name);
        row.enabled->setChecked(limits.enabled);
        grid->addWidget(row.enabled, k + 1, 0);
        const limits_entry::ChannelTexts texts = limits_entry::TextsOf(limits);
        const std::string* values[] = {&texts.temperatureLow, &texts.temperatureHigh,
                                       &texts.humidityLow, &texts.humidityHigh};
        for (int column = 0; column < 4; ++column) {
            QLineEdit* box = EditBox(this, kFirstRow + kRowStep * k + column + 1);
            box->setText(FromStd(*values[column]));
            box->setAccessibleName(name + QLatin1Char(' ') + Text(columns[column + 1]));
            FitWidth(box, {QStringLiteral("-000,00")});
            row.limits[static_cast<std::size_t>(column)] = box;
            grid->addWidget(box, k + 1, column + 1);
        }
    }

    temperatureHysteresis_ = EditBox(this, kTemperatureHysteresis);
    temperatureHysteresis_->setText(
        FromStd(limits_entry::LimitText(settings.hysteresis.temperature)));
    humidityHysteresis_ = EditBox(this, kHumidityHysteresis);
    humidityHysteresis_->setText(FromStd(limits_entry::LimitText(settings.hysteresis.humidity)));
    grid->addWidget(Label(this, Text(dialog_text::kTemperatureHysteresis), temperatureHysteresis_),
                    11, 0, 1, 3, Qt::AlignRight);
    grid->addWidget(temperatureHysteresis_, 11, 3);
    grid->addWidget(Label(this, Text(dialog_text::kHumidityHysteresis), humidityHysteresis_), 12, 0,
                    1, 3, Qt::AlignRight);
    grid->addWidget(humidityHysteresis_, 12, 3);
    grid->addWidget(Label(this, Text(dialog_text::kLimitsHint), nullptr), 13, 0, 1, 5);

    auto* save = Button(this, kSave, dialog_text::kSave);
    save->setDefault(true);
    auto* exit = Button(this, kExit, dialog_text::kExit);
    exit->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &CDlgLimits::OnSave);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(save, 14, 3);
    grid->addWidget(exit, 14, 4);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

CDlgLimits::~CDlgLimits() = default;

void CDlgLimits::OnSave() {
    alarm_limits::LimitsSettings settings = alarms_.Settings();
    for (int k = 0; k < 10; ++k) {
        const Row& row = rows_[static_cast<std::size_t>(k)];
        const auto text = [&row](int column) {
            return row.limits[static_cast<std::size_t>(column)]->text().toStdString();
        };
        alarm_limits::ChannelLimits& limits = settings.channels[static_cast<std::size_t>(k)];
        const std::string problem =
            limits_entry::ReadChannel(k, {text(0), text(1), text(2), text(3)}, limits);
        if (!problem.empty()) {
            notice_.Show(problem);
            return;
        }
        limits.enabled = row.enabled->isChecked();
    }
    const std::string problem = limits_entry::ReadHysteresis(
        temperatureHysteresis_->text().toStdString(), humidityHysteresis_->text().toStdString(),
        settings.hysteresis);
    if (!problem.empty()) {
        notice_.Show(problem);
        return;
    }
    const std::string failed = alarms_.Apply(settings);
    if (!failed.empty()) {
        notice_.Show(dialog_text::kLimitsNotSaved + failed);
        return;
    }
    accept();
}
