#include "propertieswnd.h"

#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "gridproperties.h"
#include "limitproperties.h"
#include "numberedtimer.h"
#include "paneicons.h"
#include "programstate.h"
#include "propertygrid.h"

namespace {

bool Bit(std::int32_t mask, int index) {
    return (mask & (1 << index)) != 0;
}

}  // namespace

CPropertiesWnd::CPropertiesWnd(ProgramState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      selector_(new QComboBox(this)),
      toolBar_(new QToolBar(this)),
      grid_(new CPropertyGrid(this)) {
    // The selector has its one entry; choosing in it does nothing.
    selector_->setObjectName(QString::number(pane_control::kSelector));
    selector_->addItem(Text(pane_text::kSelectorEntry));
    selector_->setCurrentIndex(0);
    selector_->setAccessibleName(selector_->currentText());

    toolBar_->setObjectName(QString::number(pane_control::kToolBar));
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    connect(AddCommand(ExpandAllIcon(), pane_text::kExpandAll, pane_control::kExpandAllCommand),
            &QAction::triggered, this, &CPropertiesWnd::ExpandAll);
    toolBar_->addSeparator();
    QAction* alphabetical = AddCommand(AlphabeticalIcon(), pane_text::kAlphabetical,
                                       pane_control::kAlphabeticalCommand);
    alphabetical->setCheckable(true);
    connect(alphabetical, &QAction::triggered, this, &CPropertiesWnd::ToggleAlphabetical);
    AddCommand(Spare1Icon(), pane_text::kSpare1, pane_control::kSpare1Command);
    AddCommand(Spare2Icon(), pane_text::kSpare2, pane_control::kSpare2Command);

    grid_->setObjectName(QString::number(pane_control::kGrid));
    const QStringList options{Text(pane_text::kEnabled), Text(pane_text::kDisabled)};
    const int display = grid_->AddGroup(Text(pane_text::kGroupDisplay));
    const int colorGroup = grid_->AddGroup(Text(pane_text::kGroupColors));
    // The grid starts with channel 1 alone enabled, whatever the mask holds;
    // the first tick writes that into the mask.
    for (int k = 0; k < pane_control::kChannels; ++k) {
        auto enable = std::make_unique<COptionsProperty>(pane_text::ChannelName(k + 1),
                                                         k == 0 ? options[0] : options[1], options);
        enable_[static_cast<std::size_t>(k)] = enable.get();
        grid_->AddProperty(display, std::move(enable));
    }
    for (int k = 0; k < pane_control::kChannels; ++k) {
        auto color = std::make_unique<CColorProperty>(pane_text::ChannelName(k + 1),
                                                      state_.colors[static_cast<std::size_t>(k)],
                                                      Text(pane_text::kColorDescription));
        colors_[static_cast<std::size_t>(k)] = color.get();
        grid_->AddProperty(colorGroup, std::move(color));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(selector_);
    layout->addWidget(toolBar_);
    layout->addWidget(grid_, 1);
    setFocusProxy(grid_);

    syncTimer_ = MakeNumberedTimer(this, pane_control::kSyncTimer, pane_control::kSyncPeriodMs);
    connect(syncTimer_, &QTimer::timeout, this, &CPropertiesWnd::OnSyncTick);
    syncTimer_->start();
}

QAction* CPropertiesWnd::AddCommand(const QIcon& icon, const char* text, int number) {
    QAction* action = toolBar_->addAction(icon, Text(text));
    action->setObjectName(QString::number(number));
    return action;
}

QAction* CPropertiesWnd::Command(int number) const {
    return toolBar_->findChild<QAction*>(QString::number(number));
}

COptionsProperty* CPropertiesWnd::EnableProperty(int channel) const {
    return enable_.at(static_cast<std::size_t>(channel - 1));
}

CColorProperty* CPropertiesWnd::ColorProperty(int channel) const {
    return colors_.at(static_cast<std::size_t>(channel - 1));
}

void CPropertiesWnd::AttachLimits(WindowAlarms& alarms, Notice& notice) {
    if (limits_ == nullptr) limits_ = new CLimitProperties(*grid_, alarms, notice, this);
}

void CPropertiesWnd::AttachPsychrometer(AcquisitionSettings& settings, const GraphState& graph,
                                        std::function<void(ShownQuantity)> chooseMode) {
    if (psychrometer_ == nullptr)
        psychrometer_ = new CPsychrometerProperties(*grid_, settings, graph, this);
    psychrometer_->chooseMode = std::move(chooseMode);
}

void CPropertiesWnd::SetColorChooser(const ColorChooser& chooser) {
    for (CColorProperty* color : colors_) color->SetColorChooser(chooser);
}

void CPropertiesWnd::ExpandAll() {
    grid_->ExpandAll();
}

void CPropertiesWnd::ToggleAlphabetical() {
    grid_->SetAlphabetical(!grid_->IsAlphabetical());
    Command(pane_control::kAlphabeticalCommand)->setChecked(grid_->IsAlphabetical());
}

void CPropertiesWnd::OnSyncTick() {
    // A change applied by the setup dialog wins over an edit in the grid
    // made within the same period: the grid is not read on that tick.
    if (state_.settingsChanged) {
        ReloadFromState();
        state_.settingsChanged = false;
    } else if (StoreIntoState()) {
        emit channelsChanged();
    }
    if (limits_ != nullptr) limits_->OnSyncTick();
    if (psychrometer_ != nullptr) psychrometer_->OnSyncTick();
}

void CPropertiesWnd::ReloadFromState() {
    for (int k = 0; k < pane_control::kChannels; ++k) {
        const auto i = static_cast<std::size_t>(k);
        colors_[i]->SetColorRef(state_.colors[i]);
        enable_[i]->SetValue(
            Text(Bit(state_.enabledMask, k) ? pane_text::kEnabled : pane_text::kDisabled));
    }
}

// Returns whether the mask or a colour changed.
bool CPropertiesWnd::StoreIntoState() {
    bool changed = false;
    for (int k = 0; k < pane_control::kChannels; ++k) {
        // Only the exact text counts as enabled.
        const bool enabled =
            enable_[static_cast<std::size_t>(k)]->Value() == Text(pane_text::kEnabled);
        if (enabled != Bit(state_.enabledMask, k)) {
            state_.enabledMask ^= (1 << k);
            changed = true;
        }
    }
    for (std::size_t i = 0; i < colors_.size(); ++i) {
        const unsigned long color = colors_[i]->ColorRef();
        if (color != state_.colors[i]) {
            state_.colors[i] = color;
            changed = true;
        }
    }
    if (changed) state_.paneEdited = true;
    return changed;
}
