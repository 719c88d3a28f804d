#include "dlgsetchannel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "colorref.h"
#include "numberedtimer.h"
#include "programstate.h"


namespace {

constexpr int kRowsPerColumn = 5;

}  // namespace

CDlgSetChannel::CDlgSetChannel(ProgramState& state, QWidget* parent)
    : QDialog(parent), state_(state) {
    setObjectName(QString::number(pane_control::kSetupDialog));
    setWindowTitle(Text(pane_text::kSetupTitle));
    setModal(false);

    // Two columns of five rows: button, swatch, check box; channels 1-5
    // on the left, 6-10 on the right.
    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(6);
    for (int k = 0; k < pane_control::kChannels; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const QString name = pane_text::ChannelName(k + 1);
        buttons_[i] = new QPushButton(name, this);
        buttons_[i]->setObjectName(QString::number(pane_control::kColorButtons[i]));
        buttons_[i]->setAccessibleName(name);
        buttons_[i]->setAutoDefault(false);
        swatches_[i] = new QWidget(this);
        swatches_[i]->setObjectName(QString::number(pane_control::kSwatches[i]));
        swatches_[i]->setFixedSize(21, 20);
        swatches_[i]->setAutoFillBackground(true);
        swatches_[i]->setAccessibleName(name);
        checks_[i] = new QCheckBox(this);
        checks_[i]->setObjectName(QString::number(pane_control::kCheckBoxes[i]));
        checks_[i]->setAccessibleName(name);
        connect(buttons_[i], &QPushButton::clicked, this,
                [this, k] { OnColorButtonClicked(k + 1); });
        // The state change, not the click: an assistive tool's Toggle
        // action or a key changes the box without clicking it.
        connect(checks_[i], &QCheckBox::toggled, this, &CDlgSetChannel::OnCheckBoxClicked);

        const int row = k % kRowsPerColumn;
        const int column = (k / kRowsPerColumn) * 4;
        rows->addWidget(buttons_[i], row, column);
        rows->addWidget(swatches_[i], row, column + 1);
        rows->addWidget(checks_[i], row, column + 2);
    }
    rows->setColumnMinimumWidth(3, 12);

    auto* exit = new QPushButton(Text(pane_text::kExit), this);
    exit->setObjectName(QString::number(pane_control::kExitButton));
    exit->setAccessibleName(exit->text());
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* exitColumn = new QVBoxLayout;
    exitColumn->addWidget(exit);
    exitColumn->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(rows);
    layout->addSpacing(12);
    layout->addLayout(exitColumn);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    reloadTimer_ =
        MakeNumberedTimer(this, pane_control::kReloadTimer, pane_control::kReloadPeriodMs);
    connect(reloadTimer_, &QTimer::timeout, this, &CDlgSetChannel::OnReloadTick);
    LoadFromState();
}

QCheckBox* CDlgSetChannel::CheckBox(int channel) const {
    return checks_.at(static_cast<std::size_t>(channel - 1));
}

QWidget* CDlgSetChannel::Swatch(int channel) const {
    return swatches_.at(static_cast<std::size_t>(channel - 1));
}

QPushButton* CDlgSetChannel::ColorButton(int channel) const {
    return buttons_.at(static_cast<std::size_t>(channel - 1));
}

// Each opening starts from the shared values and starts the reload timer.
void CDlgSetChannel::showEvent(QShowEvent* event) {
    LoadFromState();
    reloadTimer_->start();
    QDialog::showEvent(event);
}

void CDlgSetChannel::done(int result) {
    reloadTimer_->stop();
    QDialog::done(result);
    emit closed();
}

void CDlgSetChannel::OnReloadTick() {
    if (!state_.paneEdited) return;
    LoadFromState();
    state_.paneEdited = false;
}

void CDlgSetChannel::LoadFromState() {
    for (std::size_t i = 0; i < checks_.size(); ++i) {
        const QSignalBlocker quiet(checks_[i]);  // showing the mask is no change of it
        checks_[i]->setChecked((state_.enabledMask & (1 << i)) != 0);
    }
    PaintSwatches();
}

void CDlgSetChannel::PaintSwatches() {
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        QPalette palette = swatches_[i]->palette();
        palette.setColor(QPalette::Window, FromColorRef(state_.colors[i]));
        swatches_[i]->setPalette(palette);
    }
}

void CDlgSetChannel::OnCheckBoxClicked() {
    // Bits above channel 10 stay as they are.
    std::int32_t mask = state_.enabledMask;
    for (std::size_t i = 0; i < checks_.size(); ++i) {
        const std::int32_t bit = 1 << i;
        mask = checks_[i]->isChecked() ? (mask | bit) : (mask & ~bit);
    }
    state_.enabledMask = mask;
    state_.settingsChanged = true;
    emit channelsChanged();
}

void CDlgSetChannel::OnColorButtonClicked(int channel) {
    const auto i = static_cast<std::size_t>(channel - 1);
    const std::optional<QColor> chosen = chooser_(FromColorRef(state_.colors[i]), this);
    if (!chosen) return;
    state_.colors[i] = ToColorRef(*chosen);
    state_.settingsChanged = true;
    PaintSwatches();
    emit channelsChanged();
}
