#include "dlgcurrentvalues.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "analysistexts.h"
#include "channels.h"
#include "dialogtexts.h"
#include "dialogwidgets.h"

using namespace dialog_widgets;

namespace {
constexpr int kChannels = kChannelCount;
constexpr qreal kFontPoints = 14;  // larger than the other dialogs: read from a distance
}  // namespace

CurrentValueWindow::CurrentValueWindow(const char* title, const SampleView& latest,
                                       ShownQuantity quantity, const std::int32_t* wetChannel,
                                       QWidget* parent)
    : QDialog(parent), latest_(latest), quantity_(quantity), wetChannel_(wetChannel) {
    using namespace currentvalue_control;
    setWindowTitle(Text(title));
    setModal(false);
    QFont larger = font();
    larger.setPointSizeF(kFontPoints);
    setFont(larger);

    auto* grid = new QGridLayout(this);
    for (int i = 0; i < kChannels; ++i) {
        QLineEdit* box = EditBox(this, kFirstChannelBox + i);
        box->setReadOnly(true);
        FitWidth(box, {QStringLiteral("-0000.000"), Text(dialog_text::kChannelOff),
                       Text(dialog_text::kWetChannel)});
        boxes_[static_cast<std::size_t>(i)] = box;
        const QString name = Text(dialog_text::kChannel) + QString::number(i + 1);
        labels_[static_cast<std::size_t>(i)] = Label(this, name, box);
        grid->addWidget(labels_[static_cast<std::size_t>(i)], i, 0);
        grid->addWidget(box, i, 1);
    }
    auto* exit = Button(this, kExit, dialog_text::kExit);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(exit, kChannels, 0, 1, 2, Qt::AlignHCenter);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    timer_ = new QTimer(this);
    timer_->setObjectName(QString::number(kTimer));
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &CurrentValueWindow::Tick);
    Tick();
}

CurrentValueWindow::~CurrentValueWindow() = default;

QString CurrentValueWindow::ChannelText(int channel) const {
    const int index = channel - 1;
    if (wetChannel_ != nullptr && *wetChannel_ == index) return Text(dialog_text::kWetChannel);
    const ChannelView& values = latest_[index];
    if (values.reading == ChannelView::Reading::Absent) return Text(dialog_text::kChannelOff);
    const std::optional<double>& value = quantity_ == ShownQuantity::Humidity ? values.humidity
                                         : quantity_ == ShownQuantity::DewPoint
                                             ? values.dewPoint
                                             : values.temperature;
    return value ? Fixed3(*value) : Text(tarvik_text::kNoFigure);
}

void CurrentValueWindow::Tick() {
    for (int i = 0; i < kChannels; ++i) {
        QLineEdit* box = boxes_[static_cast<std::size_t>(i)];
        const QString text = ChannelText(i + 1);
        if (box->text() != text) box->setText(text);  // an unchanged box keeps its selection
        ShowAlarm(i, inAlarm_ && inAlarm_(i));
    }
}

void CurrentValueWindow::SetAlarmSource(std::function<bool(int channel)> inAlarm) {
    inAlarm_ = std::move(inAlarm);
    Tick();
}

void CurrentValueWindow::ShowAlarm(int channel, bool alarm) {
    const auto i = static_cast<std::size_t>(channel);
    const QColor colour = alarm ? QColor(Qt::red) : palette().color(QPalette::Text);
    if (boxes_[i]->palette().color(QPalette::Text) == colour) return;
    for (QWidget* part : {static_cast<QWidget*>(boxes_[i]), labels_[i]}) {
        QPalette red = part->palette();
        red.setColor(QPalette::Text, colour);
        red.setColor(QPalette::WindowText, alarm ? colour : palette().color(QPalette::WindowText));
        part->setPalette(red);
    }
}

void CurrentValueWindow::showEvent(QShowEvent* event) {
    Tick();
    timer_->start();
    QDialog::showEvent(event);
}

void CurrentValueWindow::done(int result) {
    timer_->stop();
    QDialog::done(result);
    emit closed();
}

CDlgTValue::CDlgTValue(const SampleView& latest, QWidget* parent)
    : CurrentValueWindow(dialog_text::kTemperatureTitle, latest, ShownQuantity::Temperature,
                         nullptr, parent) {}

CDlgTdValue::CDlgTdValue(const SampleView& latest, const AcquisitionSettings& settings,
                         QWidget* parent)
    : CurrentValueWindow(dialog_text::kDewPointValuesTitle, latest, ShownQuantity::DewPoint,
                         &settings.wetChannel, parent) {}

CDlgRhValue::CDlgRhValue(const SampleView& latest, const AcquisitionSettings& settings,
                         QWidget* parent)
    : CurrentValueWindow(dialog_text::kHumidityValuesTitle, latest, ShownQuantity::Humidity,
                         &settings.wetChannel, parent) {}
