#include "mainfrm.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "commandtable.h"
#include "inkicon.h"
#include "journalfile.h"
#include "keptsettings.h"
#include "outputwnd.h"
#include "programsettings.h"
#include "propertieswnd.h"
#include "runtimer.h"
#include "tarviktexts.h"
#include "tarvikview.h"
#include "utf8text.h"
#include "visualstyle.h"
#include "windowwebaccess.h"

namespace {

using namespace tarvik_command;

// A menu item's text as a tool tip or accessible name: no "&", no keys.
QString PlainText(QString text) {
    const qsizetype tab = text.indexOf('\t');
    if (tab >= 0) text.truncate(tab);
    return text.remove('&');
}

QSettings WorkspaceSettings() {
    return program_settings::Of(Text(tarvik_text::kTitle));
}

// The size of a first start: 1024 x 720, or less where the screen's free
// area (in this program's scaled pixels) is smaller, leaving room for the
// window's frame and title.
QSize FirstSize(const QScreen* screen) {
    const QSize wanted(1024, 720);
    if (screen == nullptr) return wanted;
    const QSize room = screen->availableGeometry().size();
    return wanted.boundedTo(QSize(room.width() * 9 / 10, room.height() * 9 / 10));
}

// A look without a menu item has no row, yet a radio mark.
Checked CheckedColumn(int number) {
    if (const tarvik_command::Command* row = FindCommand(number)) return row->checked;
    return number >= kFirstLook && number <= kLastLook ? Checked::Look : Checked::None;
}

Enabled EnabledColumn(int number) {
    const tarvik_command::Command* row = FindCommand(number);
    return row != nullptr ? row->enabled : Enabled::Always;
}

}  // namespace

CMainFrame::CMainFrame(ProgramState& program, SerialLine& line, Notice* notice, const Clock& clock,
                       QWidget* parent)
    : QMainWindow(parent),
      program_(program),
      line_(line),
      ownNotice_(notice != nullptr
                     ? nullptr
                     : std::make_unique<MessageBoxNotice>(this, Text(tarvik_text::kTitle))),
      notice_(notice != nullptr ? *notice : *ownNotice_),
      session_(std::make_unique<TimedSession>(program, line, notice_, clock)) {
    program_settings::TakeOverOldFile(Text(tarvik_text::kTitle));
    look_ = WorkspaceSettings().value(kLookKey, kDefaultLook).toInt();
    kept_settings::Read(WorkspaceSettings(), program_, session_->Settings(), session_->Graph());
    Q_INIT_RESOURCE(tarvik);  // the icons live in a static library
    visual_style::Apply(look_);
    SetDocumentName(Text(tarvik_text::kDefaultDocName));

    view_ =
        new CTarvikView(session_->Doc(), session_->Derived(), session_->Graph(), program_, this);
    view_->setObjectName(QStringLiteral("59648"));  // the frame's first pane
    setCentralWidget(view_);
    session_->onSampleStored = [this](int slot) { view_->OnSampleStored(slot); };
    session_->onReset = [this] { view_->OnStoreReset(); };

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateDockingWindows();
    CreateAlarms();
    LoadCorrections();
    CreateWebAccess();
    ConnectCommands();
    CreateAnalysis();
    AttachPsychrometer();
    RestoreWorkspace();
    journalFolder_ = journal_file::DefaultFolder();
    session_->StartJournal(journalFolder_);

    // Command states follow what changes them (a command, a tick, a
    // window shown or closed, a menu opening) rather than an idle timer, so
    // the window at rest wakes for nothing. The end of a run by a tick
    // (failure limit, full store) shows at once.
    connect(&session_->Timer(), &RunTimer::ticked, this, &CMainFrame::UpdateCommandState);
    UpdateCommandState();
}

CMainFrame::~CMainFrame() {
    // The chart goes first, while the store it reads still exists; then the
    // channel colours go back to Color.ini, as when the chart closes.
    delete takeCentralWidget();
    view_ = nullptr;
    ReleaseDocumentOpeners();
    session_->IniFile().WriteColorFile(program_.colors.data());
}

void CMainFrame::SetDocumentName(const QString& name) {
    documentName_ = name;
    setWindowTitle(documentName_ + QStringLiteral(" - ") + Text(tarvik_text::kFrameTitle));
}

void CMainFrame::CreateActions() {
    for (const tarvik_command::Command& command : Commands()) {
        auto* action = new QAction(Text(command.text), this);
        action->setObjectName(QString::number(command.number));
        action->setStatusTip(Text(command.prompt));
        action->setToolTip(*command.toolTip ? Text(command.toolTip) : PlainText(action->text()));
        // Line art in the look's text colour: readable on light and dark bars.
        if (*command.icon) action->setIcon(InkIconFromFile(Text(command.icon)));
        QList<QKeySequence> keys;
        for (const QString& key : Text(command.keys).split(';', Qt::SkipEmptyParts))
            keys << QKeySequence(key, QKeySequence::PortableText);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setCheckable(command.checked != Checked::None);
        addAction(action);  // keys work with the menus closed and the tool bar hidden
        commands_.insert(command.number, action);
    }
    // The looks without a menu item still exist as commands; all of them
    // carry a radio mark, at most one at a time.
    auto* looks = new QActionGroup(this);
    looks->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int number = kFirstLook; number <= kLastLook; ++number) {
        if (!commands_.contains(number)) {
            auto* action = new QAction(this);
            action->setObjectName(QString::number(number));
            action->setCheckable(true);
            commands_.insert(number, action);
        }
        looks->addAction(commands_.value(number));
    }
    // Tool tips and prompts never show a button's changing "Стоп" text.
    commands_.value(kStartStop)->setToolTip(Text(tarvik_text::kStart));
}

QMenu* CMainFrame::AddMenu(QMenu* parent, const char* title) {
    QMenu* menu =
        parent != nullptr ? parent->addMenu(Text(title)) : menuBar()->addMenu(Text(title));
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandState);
    return menu;
}

void CMainFrame::CreateMenus() {
    menuBar()->setObjectName(QStringLiteral("128"));
    QMenu* file = AddMenu(nullptr, tarvik_text::kMenuFile);
    for (int number : {kFileOpen, kFileSave, kExport, kExportUtf8, kReadArchive})
        file->addAction(Command(number));
    file->addSeparator();
    file->addAction(Command(kExit));

    QMenu* view = AddMenu(nullptr, tarvik_text::kMenuView);
    paneMenu_ = AddMenu(view, tarvik_text::kMenuPanes);
    connect(paneMenu_, &QMenu::aboutToShow, this, &CMainFrame::FillPaneMenu);
    view->addAction(Command(kStatusBar));
    QMenu* looks = AddMenu(view, tarvik_text::kMenuLook);
    for (int number : {kLookBlue, kLookBlack, kLookSilver, kLookAqua})
        looks->addAction(Command(number));

    QMenu* settings = AddMenu(nullptr, tarvik_text::kMenuSettings);
    for (int number : {kPortSettings, kPollingPeriod, kYAxis, kHumidityParameters, kChannelLimits,
                       kChannelCorrections, kWebAccess})
        settings->addAction(Command(number));

    QMenu* control = AddMenu(nullptr, tarvik_text::kMenuControl);
    QMenu* monitoring = AddMenu(control, tarvik_text::kMenuMonitoring);
    monitoring->addAction(Command(kTemperatureMode));
    monitoring->addAction(Command(kHumidityMode));
    monitoring->addAction(Command(kDewPointMode));
    for (int number : {kStartStop, kReset, kCurrentTemperature, kCurrentHumidity, kCurrentDewPoint,
                       kAutoScroll, kChannelSetup})
        control->addAction(Command(number));

    QMenu* scale = AddMenu(nullptr, tarvik_text::kMenuScale);
    scale->addAction(Command(kStretch));
    scale->addAction(Command(kCompress));

    QMenu* help = AddMenu(nullptr, tarvik_text::kMenuHelp);
    help->addAction(Command(kAbout));
    help->addAction(Command(kManual));
}

void CMainFrame::CreateToolBar() {
    toolBar_ = new QToolBar(Text(tarvik_text::kStandardToolBar), this);
    toolBar_->setObjectName(QString::number(kToolBar));
    toolBar_->setIconSize(QSize(19, 18));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int number : ToolBarLayout()) {
        if (number == 0) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* action = Command(number);
        toolBar_->addAction(action);
        if (QWidget* button = toolBar_->widgetForAction(action))
            button->setAccessibleName(action->toolTip());
    }
    // The customisation button at the end of the bar.
    auto* customize = new QToolButton(toolBar_);
    customize->setArrowType(Qt::DownArrow);
    customize->setPopupMode(QToolButton::InstantPopup);
    customize->setAutoRaise(true);
    auto* menu = new QMenu(customize);
    menu->addAction(Command(kCustomize));
    customize->setMenu(menu);
    customize->setToolTip(Text(tarvik_text::kCustomize));
    customize->setAccessibleName(Text(tarvik_text::kCustomize));
    toolBar_->addWidget(customize);
    addToolBar(Qt::TopToolBarArea, toolBar_);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QString::number(kStatusBarWindow));
    // The prompt area reads "Готово" whenever no prompt is due.
    connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& message) {
        if (message.isEmpty()) bar->showMessage(Text(tarvik_text::kReady));
    });
    bar->showMessage(Text(tarvik_text::kReady));
    auto indicator = [bar](const char* text) {
        auto* label = new QLabel(Text(text), bar);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(label->text()) + 12);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(label);
        return label;
    };
    capsIndicator_ = indicator(tarvik_text::kCapsLock);
    numIndicator_ = indicator(tarvik_text::kNumLock);
    scrollIndicator_ = indicator(tarvik_text::kScrollLock);
}

void CMainFrame::CreateDockingWindows() {
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    auto makeDock = [this](const char* title, int number, QWidget* pane, QSize size,
                           Qt::DockWidgetArea area) {
        auto* dock = new QDockWidget(Text(title), this);
        dock->setObjectName(QString::number(number));
        dock->setAllowedAreas(Qt::AllDockWidgetAreas);
        // A pane that knows its own least width (the properties pane's
        // whole values) keeps it; the others may shrink to half.
        pane->setMinimumHeight(size.height() / 2);
        if (pane->minimumSizeHint().width() < size.width() / 2)
            pane->setMinimumWidth(size.width() / 2);
        dock->setWidget(pane);
        addDockWidget(area, dock);
        resizeDocks({dock}, {area == Qt::BottomDockWidgetArea ? size.height() : size.width()},
                    area == Qt::BottomDockWidgetArea ? Qt::Vertical : Qt::Horizontal);
        return dock;
    };
    outputWnd_ = new COutputWnd(program_);
    propertiesWnd_ = new CPropertiesWnd(program_);
    messageDock_ = makeDock(tarvik_text::kMessagePane, kMessagePane, outputWnd_, QSize(100, 100),
                            Qt::BottomDockWidgetArea);
    propertiesDock_ = makeDock(tarvik_text::kPropertiesPane, kPropertiesPane, propertiesWnd_,
                               QSize(200, 200), Qt::RightDockWidgetArea);
    // "&Скрыть": the frame takes the focus and hides the pane without
    // activating anything else.
    connect(outputWnd_, &COutputWnd::hideRequested, this, [this] {
        setFocus();
        messageDock_->hide();
    });
    connect(propertiesWnd_, &CPropertiesWnd::channelsChanged, view_, &CTarvikView::Relayout);
    connect(propertiesWnd_, &CPropertiesWnd::channelsChanged, this, &CMainFrame::KeepSettings);
}

QList<QAction*> CMainFrame::PaneToggles() const {
    return {toolBar_->toggleViewAction(), messageDock_->toggleViewAction(),
            propertiesDock_->toggleViewAction(), statisticsDock_->toggleViewAction()};
}

void CMainFrame::FillPaneMenu() {
    paneMenu_->clear();
    for (QAction* toggle : PaneToggles()) paneMenu_->addAction(toggle);
    paneMenu_->addSeparator();
    paneMenu_->addAction(Command(kCustomize));
}

QAction* CMainFrame::Add(int number, void (CMainFrame::*slot)()) {
    QAction* action = Command(number);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void CMainFrame::ConnectCommands() {
    Add(kFileOpen, &CMainFrame::OnFileOpen);
    Add(kFileSave, &CMainFrame::OnFileSave);
    Add(kExport, &CMainFrame::OnExport);
    Add(kReadArchive, &CMainFrame::OnReadArchive);
    Add(kManual, &CMainFrame::OnManual);
    Add(kAbout, &CMainFrame::OnAbout);
    Add(kStartStop, &CMainFrame::OnStartStop);
    Add(kReset, &CMainFrame::OnReset);
    Add(kCustomize, &CMainFrame::OnCustomize);
    Add(kFileNew, &CMainFrame::OnFileNew);
    Add(kPortSettings, &CMainFrame::OnPortSettings);
    Add(kPollingPeriod, &CMainFrame::OnPollingPeriod);
    Add(kYAxis, &CMainFrame::OnYAxis);
    Add(kHumidityParameters, &CMainFrame::OnHumidityParameters);
    Add(kChannelSetup, &CMainFrame::OnChannelSetup);
    Add(kCurrentTemperature, &CMainFrame::OnCurrentTemperature);
    Add(kCurrentHumidity, &CMainFrame::OnCurrentHumidity);
    Add(kChannelLimits, &CMainFrame::OnChannelLimits);
    Add(kCurrentDewPoint, &CMainFrame::OnCurrentDewPoint);
    Add(kExportUtf8, &CMainFrame::OnExportUtf8);
    Add(kChannelCorrections, &CMainFrame::OnChannelCorrections);
    Add(kWebAccess, &CMainFrame::OnWebAccess);
    connect(Command(kExit), &QAction::triggered, this, &QWidget::close);
    connect(Command(kStatusBar), &QAction::triggered, statusBar(), &QWidget::setVisible);
    connect(Command(kNextPane), &QAction::triggered, this, [this] { OnFocusPane(1); });
    connect(Command(kPreviousPane), &QAction::triggered, this, [this] { OnFocusPane(-1); });
    // The chart's own commands.
    connect(Command(kStretch), &QAction::triggered, view_, &CTarvikView::Stretch);
    connect(Command(kCompress), &QAction::triggered, view_, &CTarvikView::Compress);
    connect(Command(kAutoScroll), &QAction::triggered, view_, &CTarvikView::ToggleAutoScroll);
    for (ShownQuantity quantity :
         {ShownQuantity::Temperature, ShownQuantity::Humidity, ShownQuantity::DewPoint})
        connect(Command(ModeCommand(quantity)), &QAction::triggered, view_,
                [this, quantity] { view_->Show(quantity); });
    connect(Command(kFilePrint), &QAction::triggered, view_, &CTarvikView::Print);
    for (int number = kFirstLook; number <= kLastLook; ++number)
        connect(Command(number), &QAction::triggered, this, [this, number] { OnLook(number); });
    // A command's effect shows on its item and button at once. A check mark
    // changed without the command (an assistive tool toggles a button
    // without pressing it) is put right once that event is done.
    for (QAction* action : std::as_const(commands_)) {
        connect(action, &QAction::triggered, this, &CMainFrame::UpdateCommandState);
        if (action->isCheckable())
            connect(action, &QAction::toggled, this, &CMainFrame::UpdateCommandState,
                    Qt::QueuedConnection);
    }
}

bool CMainFrame::IsShown(const QPointer<QWidget>& window) const {
    return !window.isNull() && window->isVisible();
}

bool CMainFrame::IsEnabled(Enabled rule) const {
    switch (rule) {
        case Enabled::Always:
            return true;
        case Enabled::WhenIdle:
            return !session_->Running();
        case Enabled::WhenManualExists:
            return !ExistingManual().isEmpty();
        case Enabled::Never:
            return false;
    }
    return true;
}

int CMainFrame::ModeCommand(ShownQuantity quantity) {
    switch (quantity) {
        case ShownQuantity::Humidity:
            return kHumidityMode;
        case ShownQuantity::DewPoint:
            return kDewPointMode;
        case ShownQuantity::Temperature:
            break;
    }
    return kTemperatureMode;
}

bool CMainFrame::IsChecked(Checked mark, int number) const {
    const GraphState& graph = session_->Graph();
    switch (mark) {
        case Checked::None:
            return false;
        case Checked::Running:
            return session_->Running();
        case Checked::TemperatureMode:
            return graph.shown == ShownQuantity::Temperature;
        case Checked::HumidityMode:
            return graph.shown == ShownQuantity::Humidity;
        case Checked::DewPointMode:
            return graph.shown == ShownQuantity::DewPoint;
        case Checked::CurrentDewPointShown:
            return IsShown(currentDewPointWindow_);
        case Checked::AutoScroll:
            return graph.autoScroll;
        case Checked::ChannelSetupShown:
            return IsShown(channelSetupWindow_);
        case Checked::CurrentTemperatureShown:
            return IsShown(currentTemperatureWindow_);
        case Checked::CurrentHumidityShown:
            return IsShown(currentHumidityWindow_);
        case Checked::StatusBarShown:
            return !statusBar()->isHidden();
        case Checked::Look:
            return number == look_;
    }
    return false;
}

void CMainFrame::UpdateCommandState() {
    // Each action's state is worked out first and set once, so a pass that
    // changes nothing emits nothing and repaints nothing.
    for (QAction* action : std::as_const(commands_)) {
        const int number = action->objectName().toInt();
        action->setEnabled(IsEnabled(EnabledColumn(number)));
        if (action->isCheckable()) action->setChecked(IsChecked(CheckedColumn(number), number));
    }
    Command(kStartStop)
        ->setText(Text(session_->Running() ? tarvik_text::kStop : tarvik_text::kStart));
}

void CMainFrame::RestoreWorkspace() {
    QSettings settings = WorkspaceSettings();
    const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry)) resize(FirstSize(screen()));
    restoreState(settings.value(kStateKey).toByteArray());
}

void CMainFrame::SaveWorkspace() {
    QSettings settings = WorkspaceSettings();
    settings.setValue(kGeometryKey, saveGeometry());
    settings.setValue(kStateKey, saveState());
}

void CMainFrame::KeepSettings() {
    QSettings settings = WorkspaceSettings();
    kept_settings::Write(settings, program_, session_->Settings(), session_->Graph());
}

void CMainFrame::StoreLook() {
    WorkspaceSettings().setValue(kLookKey, look_);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!AgreeToClose()) {
        event->ignore();
        return;
    }
    // A run going on ends as "Стоп" ends it, its journal pushed; the
    // journal itself is deleted when the session goes.
    session_->Stop();
    SaveWorkspace();
    event->accept();
}
