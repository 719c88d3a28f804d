/*
 * Drives a real frame window through its menu commands and checks what a user would see: command
 * states, titles, messages, dialogs, files and the drawn chart. The fixture builds the frame on a
 * scripted serial line, a settable clock and temporary folders, so a run's course depends on how
 * often a test ticks the session and not on real time. Tests prepare answers for questions, file
 * names and modal dialogs, trigger a command, then read the session, the shared program state and
 * the recorded notices. The later tests first leave a journal on disk, as a crashed program would,
 * and follow its restoring, declining or saving.
 */
#include "mainfrm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cstring>
#include <filesystem>
#include <memory>

#include "aboutdlg.h"
#include "analysistexts.h"
#include "capturejournal.h"
#include "commandtable.h"
#include "dialogtexts.h"
#include "dialogwidgets.h"
#include "dlgcurrentvalues.h"
#include "dlgcustomize.h"
#include "dlgperiod.h"
#include "dlgsavepreview.h"
#include "dlgsetchannel.h"
#include "fakeserialline.h"
#include "instrumentresponder.h"
#include "journalfile.h"
#include "journalformat.h"
#include "journalrestore.h"
#include "maker.h"
#include "outputlist.h"
#include "outputwnd.h"
#include "qtestsupport.h"
#include "runtimer.h"
#include "simulator.h"
#include "tarviktexts.h"
#include "tarvikview.h"
#include "testframe.h"
#include "testsupport.h"
#include "tools.h"

namespace {

namespace fs = std::filesystem;
namespace text = tarvik_text;
using namespace tarvik_command;

// In a POSIX zone string the sign is reversed, so MSK-3 is three hours ahead of UTC: the value is
// 06:05:30 UTC and reads 09:05:30 locally. Expected message texts that begin with 09:05:30 rely on
// both this value and the fixture's zone.
constexpr std::int64_t kStart = 1767333930;  // 2 January 2026 09:05:30 in MSK-3

// The order of the members matters. The environment overrides need the temporary folder, and the
// frame takes references to the program state, line, notice and clock. Destruction runs backwards,
// so the frame goes first, while what it refers to and the redirected folders still exist.
class FrameTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the time zone and both environment overrides
    // are already in force when the frame is created here.
    FrameTest() {
        // The workspace and the look go to a settings folder of the test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((work.Path() / "config").string()));
        // The frame comes after setPath because a QSettings object takes its location when it is
        // constructed; one made earlier would use the user's real settings.
        frame = std::make_unique<TestFrame>(program, line, notice, clock);
    }

    QAction* Command(int number) const { return frame->Command(number); }
    void Trigger(int number) { Command(number)->trigger(); }
    QString Path(const char* name) const {
        return QString::fromStdString((work.Path() / name).string());
    }
    // The next sample, ticking as timer 10000 would (at most two periods).
    void TickToNextSample() {
        // The loop stops at the first tick that raises the sample count and gives up after eight,
        // so a silent instrument cannot hang a test. It reports no failure itself; callers check
        // the count afterwards.
        const int before = frame->Session().Doc().SampleCount();
        for (int i = 0; i < 8 && frame->Session().Doc().SampleCount() == before; ++i) {
            frame->Session().Tick();
            // Four ticks make one second, and integer division moves the clock in whole seconds:
            // ticks 1 to 3 leave it at kStart, tick 4 gives kStart + 1. The clock is set after the
            // tick, so a tick sees the time left by the one before it.
            clock.now = kStart + ++ticks / 4;
        }
    }
    // The instrument on the scripted COM1 answers as the simulator's does;
    // stopped, the line stays silent.
    void StartInstrument() { line.responder = InstrumentResponder(sim::Options{}); }
    void StopInstrument() { line.responder = nullptr; }
    bool TimerActive() { return frame->Session().Timer().IsActive(); }

    ScopedTimeZone zone{"MSK-3"};
    TempWorkDir work;
    // The temporary folder stands in for the ports folder, so the machine's own devices play no
    // part in the tests.
    ScopedEnv ports{"KLV7306_PORTS_DIR", work.Path().c_str()};
    // The capture journals live in the test's folder, never in the home folder.
    ScopedEnv state{"XDG_STATE_HOME", (work.Path() / "state").c_str()};
    RecordingNotice notice;
    FakeClock clock{kStart};
    ProgramState program{clock};
    FakeSerialLine line;  // outlives the frame and the line its run holds
    std::unique_ptr<TestFrame> frame;
    // Counts across calls within one test, so that the clock never steps back between two samples.
    int ticks = 0;
};

TEST_F(FrameTest, MenusBarsAndPanesCarryTheirTexts) {
    EXPECT_EQ(frame->windowTitle(), " Tarvik - v3.0 ");
    QStringList menus;
    // Comparing the complete list checks the order too; the pane list test relies on it when it
    // takes the view menu by position.
    for (QAction* menu : frame->menuBar()->actions()) menus << menu->text();
    EXPECT_EQ(menus, (QStringList{Q(text::kMenuFile), Q(text::kMenuEdit), Q(text::kMenuView),
                                  Q(text::kMenuSettings), Q(text::kMenuControl),
                                  Q(text::kMenuScale), Q(text::kMenuHelp)}));
    EXPECT_EQ(Command(kFileOpen)->text(), "&Открыть...\tCtrl+O");
    EXPECT_EQ(Command(kFileOpen)->statusTip(), "Открытие файла");
    EXPECT_EQ(Command(kFileOpen)->toolTip(), "Открыть");
    EXPECT_EQ(Command(kFileOpen)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(Command(kPortSettings)->statusTip(), "Установка параметра  внешнего порта");
    EXPECT_EQ(Command(kLookBlack)->text(), "Ч&ерный стиль");
    EXPECT_TRUE(Command(kTemperatureMode)->statusTip().isEmpty());
    EXPECT_EQ(Command(kEditCopy)->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}));
    EXPECT_EQ(frame->statusBar()->currentMessage(), Q(text::kReady));

    auto* toolBar = Control<QToolBar>(*frame, kToolBar);
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(toolBar->windowTitle(), Q(text::kStandardToolBar));
    std::vector<int> buttons;
    // The bar is flattened into numbers so that its order can be compared at once: a separator
    // becomes 0 and a button its command number, which is its action's object name. Actions
    // without a name are left out.
    for (QAction* action : toolBar->actions()) {
        if (action->isSeparator())
            buttons.push_back(0);
        else if (!action->objectName().isEmpty())
            buttons.push_back(action->objectName().toInt());
    }
    EXPECT_EQ(buttons,
              (std::vector<int>{57603, 32804, 32807, 57601, 32809, 0,     32775, 32776, 0,
                                32777, 32774, 32780, 32771, 0,     32779, 32791, 32772, 32773,
                                0,     32778, 0,     32783, 32784, 32785, 0,     32815}));
    // Every button says what it does.
    for (QAction* action : toolBar->actions()) {
        if (action->isSeparator()) continue;
        const QWidget* button = toolBar->widgetForAction(action);
        // An assertion, because the next lines dereference the button; a missing one would
        // otherwise crash the whole test program.
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->accessibleName().isEmpty()) << action->objectName().toStdString();
        EXPECT_FALSE(button->toolTip().isEmpty()) << action->objectName().toStdString();
    }
    EXPECT_EQ(toolBar->widgetForAction(Command(kReadArchive))->accessibleName(), "Считать архив");

    auto* messages = Control<QDockWidget>(*frame, kMessagePane);
    auto* properties = Control<QDockWidget>(*frame, kPropertiesPane);
    ASSERT_NE(messages, nullptr);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(messages->windowTitle(), Q(text::kMessagePane));
    EXPECT_EQ(properties->windowTitle(), Q(text::kPropertiesPane));
    EXPECT_EQ(frame->dockWidgetArea(messages), Qt::BottomDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(properties), Qt::RightDockWidgetArea);
}

TEST_F(FrameTest, PaneListAndCustomizeShowAndHideTheBarsAndPanes) {
    // Index 2 is the view menu in the bar's order, and its first entry holds the submenu of panes.
    QMenu* view = frame->menuBar()->actions().at(2)->menu();
    QMenu* panes = view->actions().at(0)->menu();
    ASSERT_NE(panes, nullptr);
    EXPECT_EQ(panes->title(), Q(text::kMenuPanes));
    // Qt emits this signal when a menu is about to open. Emitting it by hand runs whatever is
    // connected to it without opening a popup, which would need a user to close it.
    emit panes->aboutToShow();
    QStringList items;
    for (QAction* item : panes->actions()) items << (item->isSeparator() ? "|" : item->text());
    EXPECT_EQ(items, (QStringList{Q(text::kStandardToolBar), Q(text::kMessagePane),
                                  Q(text::kPropertiesPane), Q(text::kStatisticsPane), "|",
                                  Q(text::kCustomize)}));

    // "Настройка...": uncheck the message pane and confirm.
    frame->modal = [](QDialog& dialog) {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->text() == Q(text::kMessagePane)) box->setChecked(false);
        // The hook takes the place of the dialog's own event loop. It accepts the dialog, so that
        // the accept handling runs, and also returns the code the caller would get from exec().
        dialog.accept();
        return int{QDialog::Accepted};
    };
    Trigger(kCustomize);
    // The test asks isHidden() and not isVisible() because the frame is never shown here: in an
    // unshown parent no child is visible, while isHidden() still tells a pane that was switched
    // off from one that was not.
    EXPECT_TRUE(Control<QDockWidget>(*frame, kMessagePane)->isHidden());
    EXPECT_FALSE(Control<QDockWidget>(*frame, kPropertiesPane)->isHidden());
    EXPECT_FALSE(Control<QToolBar>(*frame, kToolBar)->isHidden());
}

TEST_F(FrameTest, StartReadsStopWhileARunGoesOn) {
    StartInstrument();
    EXPECT_EQ(Command(kStartStop)->text(), Q(text::kStart));
    EXPECT_TRUE(Command(kPollingPeriod)->isEnabled());

    Trigger(kStartStop);
    // Stops the test if the run did not start, and prints the first notice, which is the likeliest
    // explanation. The empty check keeps texts[0] from being read when there was none.
    ASSERT_TRUE(frame->Session().Running()) << (notice.texts.empty() ? "" : notice.texts[0]);
    EXPECT_TRUE(TimerActive());
    EXPECT_EQ(Command(kStartStop)->text(), Q(text::kStop));
    EXPECT_TRUE(Command(kStartStop)->isChecked());
    EXPECT_FALSE(Command(kPollingPeriod)->isEnabled());
    // The exact time can be compared because no tick has moved the clock yet.
    EXPECT_EQ(program.pendingMessage, "09:05:30  Запущен мониторинг");

    TickToNextSample();
    EXPECT_EQ(frame->Session().Doc().SampleCount(), 1);
    TickToNextSample();
    EXPECT_EQ(frame->Session().Doc().SampleCount(), 2);

    frame->answers = {QMessageBox::No};  // the samples are not saved first
    Trigger(kReset);                     // the run goes on into slot 0
    // Zero samples while the run is still on shows that the reset cleared the store without ending
    // the run.
    EXPECT_EQ(frame->Session().Doc().SampleCount(), 0);
    EXPECT_TRUE(frame->Session().Running());

    Trigger(kStartStop);
    EXPECT_FALSE(frame->Session().Running());
    EXPECT_FALSE(TimerActive());
    EXPECT_EQ(Command(kStartStop)->text(), Q(text::kStart));
    EXPECT_FALSE(Command(kStartStop)->isChecked());
    EXPECT_TRUE(Command(kPollingPeriod)->isEnabled());
    // Just the ending is compared, since the ticks above may have changed the time at the front of
    // the message.
    EXPECT_TRUE(program.pendingMessage.ends_with(text::kMonitoringStopped));
    EXPECT_TRUE(notice.texts.empty());
}

TEST_F(FrameTest, StartOnAMissingPortStaysIdle) {
    // The scripted line refuses this port, so the start fails at opening and not by a timeout. The
    // failure has to leave the command reading as before, set the error mark and give exactly one
    // notice.
    line.missingPorts.insert("COM1");
    Trigger(kStartStop);
    EXPECT_FALSE(frame->Session().Running());
    EXPECT_FALSE(TimerActive());
    EXPECT_EQ(Command(kStartStop)->text(), Q(text::kStart));
    EXPECT_TRUE(program.errorMark);
    EXPECT_EQ(notice.texts.size(), 1u);

    // The docked message pane shows the post on its next tick.
    frame->MessagePane()->OnDeliveryTick();
    // An error is listed twice: among all messages and in the list of errors.
    EXPECT_EQ(frame->MessagePane()->AllMessages()->count(), 1);
    EXPECT_EQ(frame->MessagePane()->Errors()->count(), 1);
    EXPECT_TRUE(
        frame->MessagePane()->Errors()->item(0)->text().endsWith(Q(tarvik_text::kPortAccessError)));
}

TEST_F(FrameTest, SettingsDialogsHandTheirValuesToTheSession) {
    // The value is typed and saved through the dialog's own controls, so its validation runs as it
    // does for a user. The setting must change although the dialog ends as rejected, because
    // saving and leaving are separate steps.
    frame->modal = [](QDialog& dialog) {
        Control<QLineEdit>(dialog, period_control::kPeriod)->setText("5");
        Control<QPushButton>(dialog, period_control::kSave)->click();
        return int{QDialog::Rejected};  // "Выход" after saving
    };
    Trigger(period_control::kCommand);
    EXPECT_EQ(frame->Session().Settings().pollingPeriod, 5);

    // Zero is outside what the dialog accepts. The 5 saved just before makes the refusal visible:
    // a period of 5 afterwards means that the 0 was neither stored nor replaced by a default.
    frame->modal = [](QDialog& dialog) {
        Control<QLineEdit>(dialog, period_control::kPeriod)->setText("0");
        Control<QPushButton>(dialog, period_control::kSave)->click();
        return int{QDialog::Rejected};
    };
    Trigger(period_control::kCommand);
    EXPECT_EQ(frame->Session().Settings().pollingPeriod, 5);  // refused, kept
    EXPECT_EQ(notice.texts.size(), 1u);
}

TEST_F(FrameTest, CurrentValueWindowsAreToggledByTheirCommands) {
    frame->show();
    // Each command is triggered twice, so its window opens and closes again and leaves the state
    // clean for the next one. The trace names the command when a check in the loop fails.
    for (int command : {currentvalue_control::kTemperatureCommand,
                        currentvalue_control::kHumidityCommand, kChannelSetup}) {
        SCOPED_TRACE(command);
        Trigger(command);
        EXPECT_TRUE(Command(command)->isChecked());
        Trigger(command);
        EXPECT_FALSE(Command(command)->isChecked());
    }
}

TEST_F(FrameTest, ChannelSetupIsToggledByItsCommandAndCheckedWhileShown) {
    frame->show();
    Trigger(kChannelSetup);
    auto* dialog = frame->findChild<CDlgSetChannel*>();
    // An assertion, since the pointer is used to the end of the test. That also requires hiding
    // the window to leave the object alive; a dialog deleted on closing would leave the pointer
    // dangling.
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(Command(kChannelSetup)->isChecked());

    Trigger(kChannelSetup);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(Command(kChannelSetup)->isChecked());
    Trigger(kChannelSetup);
    EXPECT_EQ(frame->findChildren<CDlgSetChannel*>().size(), 1);  // the same dialog again
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(FrameTest, ReadArchiveStopsARunningRunFirst) {
    // Built from the folder of the running program, not from the current folder, which the tests
    // may change.
    const QString reader = QDir(QCoreApplication::applicationDirPath()).filePath("pelmara");
    // Idle: the reader starts and nothing is posted.
    Trigger(kReadArchive);
    EXPECT_EQ(frame->startedPrograms, QStringList{reader});
    // With no run to stop there is no stop message, so an idle start of the reader leaves the
    // pending text empty.
    EXPECT_TRUE(program.pendingMessage.empty());

    StartInstrument();
    Trigger(kStartStop);
    ASSERT_TRUE(frame->Session().Running());
    TickToNextSample();
    Trigger(kReadArchive);
    EXPECT_FALSE(frame->Session().Running());
    EXPECT_FALSE(TimerActive());
    EXPECT_TRUE(program.pendingMessage.ends_with(text::kMonitoringStopped));
    EXPECT_EQ(Command(kStartStop)->text(), Q(text::kStart));
    // The list grows with each start, so two equal entries mean one start when idle and one after
    // the run was stopped.
    EXPECT_EQ(frame->startedPrograms, (QStringList{reader, reader}));
    EXPECT_EQ(frame->Session().Doc().SampleCount(), 1);  // the samples stay
    EXPECT_TRUE(notice.texts.empty());
}

TEST_F(FrameTest, AtRestOnlyThePanesOwnTimersRun) {
    // No idle polling: the timers left are the panes' numbered ones, and the
    // run's timer 10000 stays off until a run starts.
    frame->show();
    // Active timers are collected by object name and sorted as text, because the order of
    // findChildren() follows the object tree. The 10000 in the expected list is not the run's
    // timer: TimerActive() is checked to be false right after.
    QStringList running;
    for (const QTimer* timer : frame->findChildren<QTimer*>())
        if (timer->isActive()) running << timer->objectName();
    running.sort();
    EXPECT_EQ(running, (QStringList{"10000", "10011"}));
    EXPECT_FALSE(TimerActive());

    // An update pass that finds nothing changed changes no action, so
    // nothing is repainted and no further pass is queued.
    int changes = 0;
    // The counter is attached after the frame has been shown, so changes made while showing it are
    // not counted.
    for (QAction* action : frame->findChildren<QAction*>())
        QObject::connect(action, &QAction::changed, frame.get(), [&changes] { ++changes; });
    frame->UpdateCommandState();
    // Several passes are made because an update that queued another one would show itself in a
    // later pass, not in the first.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
}

TEST_F(FrameTest, CommandStatesFollowEachChangeAtOnce) {
    // Each change, then the states it shows, with no event loop in between.
    frame->show();
    Trigger(kHumidityMode);
    EXPECT_TRUE(Command(kHumidityMode)->isChecked());
    // The two modes exclude each other, so choosing humidity must also clear the mark on
    // temperature.
    EXPECT_FALSE(Command(kTemperatureMode)->isChecked());
    Trigger(kAutoScroll);
    EXPECT_FALSE(Command(kAutoScroll)->isChecked());
    Trigger(kStatusBar);
    EXPECT_FALSE(Command(kStatusBar)->isChecked());
    Trigger(kLookSilver);
    EXPECT_TRUE(Command(kLookSilver)->isChecked());
    // The look changes the palette of the whole application, which outlives this frame, so it is
    // put back for the tests that follow.
    Trigger(kDefaultLook);

    // A modeless window closed by its own close box.
    Trigger(kCurrentTemperature);
    ASSERT_TRUE(Command(kCurrentTemperature)->isChecked());
    frame->findChild<CDlgTValue*>()->close();
    EXPECT_FALSE(Command(kCurrentTemperature)->isChecked());

    // A check mark toggled without its command, as an assistive tool does it.
    Command(kStartStop)->setChecked(true);
    // Unlike the changes above, setChecked() does not emit triggered, so no command handler runs.
    // The wrong mark is corrected once the event loop turns, and no run may have started by then.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Command(kStartStop)->isChecked());
    EXPECT_FALSE(frame->Session().Running());

    // A run that a tick ends: the instrument goes away and the failures add up.
    StartInstrument();
    Trigger(kStartStop);
    ASSERT_TRUE(frame->Session().Running());
    EXPECT_FALSE(Command(kPollingPeriod)->isEnabled());
    StopInstrument();
    // One lost answer is not expected to end the run, so ticks go on until the session gives up.
    // The bound of 400 ticks is 100 seconds on the test clock; a run still going after that fails
    // the assertion below.
    for (int i = 0; i < 400 && frame->Session().Running(); ++i) {
        frame->Session().Tick();
        clock.now = kStart + ++ticks / 4;
    }
    ASSERT_FALSE(frame->Session().Running());
    EXPECT_EQ(Command(kStartStop)->text(), Q(text::kStart));
    EXPECT_FALSE(Command(kStartStop)->isChecked());
    EXPECT_TRUE(Command(kPollingPeriod)->isEnabled());
}

TEST_F(FrameTest, TheArchiveReaderIsBuiltBesideTheFrame) {
    // The build puts every program into one folder, as an install does.
    const QFileInfo reader(QDir(QCoreApplication::applicationDirPath()).filePath("pelmara"));
    EXPECT_TRUE(reader.isFile() && reader.isExecutable()) << reader.filePath().toStdString();

    // StartForReal() launches a program, where the frame in the other tests just records the path.
    // The cases are a path that does not exist, a file without the right to execute and a program
    // that starts.
    EXPECT_FALSE(frame->StartForReal(Path("missing")));
    WriteFileBytes(work.Path() / "plain", {'#', '!'});  // there, but not executable
    EXPECT_FALSE(frame->StartForReal(Path("plain")));
    EXPECT_TRUE(frame->StartForReal("/bin/true"));
}

TEST_F(FrameTest, AReaderThatCannotStartIsNamedInTheMessagePane) {
    StartInstrument();
    Trigger(kStartStop);
    ASSERT_TRUE(frame->Session().Running());
    // Brings the message about the start into the pane before the next command, so that the rows
    // counted below begin with it.
    frame->MessagePane()->OnDeliveryTick();
    frame->programsStart = false;
    Trigger(kReadArchive);
    EXPECT_FALSE(frame->Session().Running());
    // The archive command produced two posts, that the run stopped and that the reader did not
    // start. This one tick has to show both, in that order, which makes three rows with the start.
    frame->MessagePane()->OnDeliveryTick();

    const QString reader = QDir(QCoreApplication::applicationDirPath()).filePath("pelmara");
    COutputList* all = frame->MessagePane()->AllMessages();
    ASSERT_EQ(all->count(), 3);  // started, stopped, and the reader not started
    EXPECT_TRUE(all->item(1)->text().endsWith(Q(text::kMonitoringStopped)));
    EXPECT_EQ(all->item(2)->text(), "09:05:30 " + Q(text::kArchiveReaderNotStarted) + reader);
    ASSERT_EQ(frame->MessagePane()->Errors()->count(), 1);
    EXPECT_EQ(frame->MessagePane()->Errors()->item(0)->text(), all->item(2)->text());
    EXPECT_TRUE(notice.texts.empty());
}

TEST_F(FrameTest, BlackLookSurvivesARestart) {
    EXPECT_EQ(frame->Look(), kDefaultLook);
    // The default look has no check mark of its own among these four, so none of them may be
    // checked at the beginning.
    for (int number : {kLookBlue, kLookBlack, kLookSilver, kLookAqua})
        EXPECT_FALSE(Command(number)->isChecked()) << number;
    // Kept as a reference, because the light colour depends on the platform's style and cannot be
    // written as a constant.
    const QColor lightWindow = QApplication::palette().color(QPalette::Window);

    Trigger(kLookBlack);
    EXPECT_EQ(frame->Look(), kLookBlack);
    EXPECT_TRUE(Command(kLookBlack)->isChecked());
    EXPECT_FALSE(Command(kLookBlue)->isChecked());
    // QColor::value() runs from 0 to 255, so a limit of 100 tests for a dark background without
    // fixing the exact shade.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).value(), 100);
    EXPECT_NE(QApplication::palette().color(QPalette::Window), lightWindow);

    // Destroys the old frame before the new one is built, as in a restart. Assignment alone would
    // construct the second frame while the first still existed.
    frame.reset();
    frame = std::make_unique<TestFrame>(program, line, notice, clock);
    EXPECT_EQ(frame->Look(), kLookBlack);
    EXPECT_TRUE(Command(kLookBlack)->isChecked());
    EXPECT_LT(QApplication::palette().color(QPalette::Window).value(), 100);

    Trigger(kDefaultLook);  // back to the light look for the other tests
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), lightWindow);
}

TEST_F(FrameTest, SaveAsksForChannelsAndWritesNothingWithoutOk) {
    WriteFileBytes(work.Path() / "old.kr", {1, 2, 3});
    frame->fileAnswer = Path("old.kr");
    // Bits 0 and 2 are set, so channels 1 and 3 are expected to be ticked when the dialog opens.
    program.enabledMask = 0x5;
    std::vector<bool> offered;
    frame->modal = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), Q(text::kSavePreviewTitle));
        for (int number : CDlgSavePreview::kChannelBoxes)
            offered.push_back(Control<QCheckBox>(dialog, number)->isChecked());
        dialog.reject();  // the close box
        return int{QDialog::Rejected};
    };
    Trigger(kFileSave);
    EXPECT_EQ(frame->askedPatterns, QStringList{"*.kr kr"});
    EXPECT_EQ(offered, (std::vector<bool>{true, false, true, false, false, false, false, false,
                                          false, false}));
    // The file had been chosen before the channels were asked for. Its three bytes must survive,
    // so nothing may truncate it until the channel dialog is confirmed.
    EXPECT_EQ(ReadFileBytes(work.Path() / "old.kr"), (std::vector<std::uint8_t>{1, 2, 3}));

    frame->fileAnswer = Path("new.kr");
    frame->modal = [](QDialog& dialog) {
        Control<QCheckBox>(dialog, 1040)->setChecked(true);  // channel 10 as well
        Control<QPushButton>(dialog, CDlgSavePreview::kOk)->click();
        // Returns the dialog's own result and not a fixed code, so the save goes on only if the
        // click on OK really accepted the dialog.
        return dialog.result();
    };
    Trigger(kFileSave);
    // An empty store: the header alone, with channels 1, 3 and 10.
    EXPECT_EQ(ReadFileBytes(work.Path() / "new.kr"),
              (std::vector<std::uint8_t>{0x4B, 0x52, 0x05, 0x02, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(notice.texts.empty());

    // The hook that clicks OK is still in place, so a save that ignored the empty name would go
    // through. Adding the extension to an empty name would give ".kr", which is why that file is
    // looked for.
    frame->fileAnswer.clear();  // the file dialog cancelled
    Trigger(kFileSave);
    EXPECT_FALSE(QFile::exists(Path(".kr")));
}

TEST_F(FrameTest, OpenLoadsAFileAndRefusesABadOne) {
    // The length is that of an empty file's header, but the second letter is X where saved files
    // have R, so the refusal comes from the signature.
    WriteFileBytes(work.Path() / "bad.kr", {'K', 'X', 0, 0, 0, 0, 0, 0, 0, 0});
    frame->fileAnswer = Path("bad.kr");
    Trigger(kFileOpen);
    EXPECT_EQ(notice.texts, std::vector<std::string>{text::kFileError});

    // One sample of channel 1 at 21.5.
    std::vector<std::uint8_t> good{0x4B, 0x52, 1,    0,    0,    0, 1, 0, 0,
                                   0,    0x2A, 0xC8, 0x57, 0x69, 0, 0, 0, 0};
    const double value = 21.5;
    // The 18 bytes above are followed by the 8 bytes of one double, 26 in total. The value is
    // copied with memcpy because its place in the vector is not aligned for a double.
    good.resize(good.size() + sizeof value);
    std::memcpy(good.data() + good.size() - sizeof value, &value, sizeof value);
    WriteFileBytes(work.Path() / "good.kr", good);
    frame->fileAnswer = Path("good.kr");
    Trigger(kFileOpen);
    // Still the one notice from the bad file: a successful load adds none.
    EXPECT_EQ(notice.texts.size(), 1u);
    EXPECT_EQ(frame->Session().Doc().SampleCount(), 1);
    EXPECT_EQ(frame->Session().Doc().Temperatures(0)[0], 21.5);

    frame->fileAnswer = Path("missing.kr");
    Trigger(kFileOpen);
    // A file that cannot be opened gets a different text from one that opens but has the wrong
    // content.
    EXPECT_EQ(notice.texts.back(), text::kFileOpenError);
}

TEST_F(FrameTest, ExportWritesTheSpreadsheetFile) {
    frame->fileAnswer = Path("day.csv");
    Trigger(kExport);
    EXPECT_EQ(frame->askedPatterns, QStringList{"*.csv csv"});
    const std::vector<std::uint8_t> bytes = ReadFileBytes(work.Path() / "day.csv");
    ASSERT_FALSE(bytes.empty());
    // The store is empty, so the file ends with the heading of the last channel: five letters, a
    // space, two digits and a semicolon make the nine bytes compared. No line end follows them.
    EXPECT_EQ(std::string(bytes.end() - 9, bytes.end()), "\xCA\xE0\xED\xE0\xEB 10;");  // in 1251
}

TEST_F(FrameTest, ManualIsTheWorkingFoldersElseTheInstalledOneElseNone) {
    // The build lays the manual out as the package installs it: in
    // share/doc/klv7306 beside the programs' bin/.
    const QString installed =
        QFileInfo(QCoreApplication::applicationDirPath() + "/../share/doc/klv7306/Tarvik.pdf")
            .canonicalFilePath();
    // canonicalFilePath() returns an empty string for a file that does not exist, so this also
    // proves that the manual was laid out. It resolves the ".." as well, so the path can be
    // compared with the one the frame opens.
    ASSERT_FALSE(installed.isEmpty());
    frame->UpdateCommandState();
    EXPECT_TRUE(Command(kManual)->isEnabled());
    Trigger(kManual);
    EXPECT_EQ(frame->openedDocuments, QStringList{installed});

    WriteFileBytes(work.Path() / "Tarvik.pdf", {'%', 'P', 'D', 'F'});
    // No update of the command states comes in between, so the choice of file has to be made when
    // the command is triggered. The copy in the working folder wins over the installed one.
    Trigger(kManual);
    EXPECT_EQ(frame->openedDocuments.back(), QFileInfo(Path("Tarvik.pdf")).canonicalFilePath());

    // With none anywhere the command is disabled and opens nothing.
    fs::remove(work.Path() / "Tarvik.pdf");
    const QString aside = installed + ".aside";
    ASSERT_TRUE(QFile::rename(installed, aside));
    frame->UpdateCommandState();
    // The state is stored and checked later, because the installed manual has been renamed. An
    // assertion that returned from here would leave it missing for later tests, so nothing may
    // leave the test before the name is restored.
    const bool enabledWithout = Command(kManual)->isEnabled();
    Trigger(kManual);
    QFile::rename(aside, installed);
    EXPECT_FALSE(enabledWithout);
    // Still the two documents opened earlier: triggering the disabled command added nothing.
    EXPECT_EQ(frame->openedDocuments.size(), 2);
}

TEST_F(FrameTest, KeysWithoutAHandlerDoNothing) {
    frame->show();
    QApplication::setActiveWindow(frame.get());
    // Qt matches shortcuts against the active window. Without this wait the key presses could be
    // dropped, and the check that nothing was triggered would pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QStringList triggered;
    // Listens to the actions themselves, so a shortcut that reaches a command is noticed even when
    // the command has no visible effect.
    for (QAction* action : frame->findChildren<QAction*>())
        QObject::connect(action, &QAction::triggered, frame.get(),
                         [&triggered, action] { triggered << action->objectName(); });

    QTest::keyClick(frame.get(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(frame.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(triggered.isEmpty()) << triggered.join(' ').toStdString();
    EXPECT_TRUE(frame->askedPatterns.isEmpty());

    // The same route does carry a key that has a handler.
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(triggered, QStringList{"57603"});
    EXPECT_EQ(frame->askedPatterns, QStringList{"*.kr kr"});

    // F6 and Shift+F6 step through the chart and the two panes.
    QWidget* chart = frame->View();
    QWidget* messages = Control<QDockWidget>(*frame, kMessagePane)->widget();
    QWidget* properties = Control<QDockWidget>(*frame, kPropertiesPane)->widget();
    // Gives the stepping a known start. From the chart F6 goes to the messages and then to the
    // properties, and Shift+F6 goes one step back.
    chart->setFocus();
    QTest::keyClick(frame.get(), Qt::Key_F6);
    EXPECT_TRUE(messages->hasFocus());
    QTest::keyClick(frame.get(), Qt::Key_F6);
    EXPECT_TRUE(properties->hasFocus());
    QTest::keyClick(frame.get(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(messages->hasFocus());
}

TEST_F(FrameTest, ClosingWritesTheColoursAndACommandLineFileLoadsNothing) {
    // A missing file must not get into the title, so the default title is expected to stay.
    frame->OpenDocumentFromCommandLine(Path("missing.kr"));
    EXPECT_EQ(frame->windowTitle(), " Tarvik - v3.0 ");
    WriteFileBytes(work.Path() / "day.kr",
                   {0x4B, 0x52, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0});
    frame->OpenDocumentFromCommandLine(Path("day.kr"));
    EXPECT_EQ(frame->windowTitle(), "day.kr - v3.0 ");
    // The file has the same count field of one as the good file in the open test, so a load would
    // show up in the sample count. Just the title takes the file's name.
    EXPECT_EQ(frame->Session().Doc().SampleCount(), 0);
    Trigger(kFileNew);
    EXPECT_EQ(frame->windowTitle(), " Tarvik - v3.0 ");

    program.colors[0] = 255;
    // Destroying the frame is what writes the colour file, so the changed colour must be set
    // before this.
    frame.reset();
    const std::vector<std::uint8_t> colors = ReadFileBytes(work.Path() / "Color.ini");
    // The size is asserted first because the next line reads ten bytes from the start. They hold
    // two entries of five bytes: three digits, a space and a line feed.
    ASSERT_EQ(colors.size(), 180u);
    EXPECT_EQ(std::string(colors.begin(), colors.begin() + 10), "255 \n255 \n");
}

TEST(AboutDlg, NamesTheProgramAndItsMaker) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), Q(text::kAboutTitle));
    QStringList labels;
    for (const QLabel* label : about.findChildren<QLabel*>()) labels << label->text();
    for (const char* line : {text::kAboutVersion, text::kAboutPurpose})
        EXPECT_TRUE(labels.contains(Q(line))) << line;
    // The package's version beside the program's own.
    EXPECT_TRUE(labels.contains(Q("Пакет klv7306, версия " KLV_TOOLS_VERSION)))
        << labels.join('|').toStdString();
    EXPECT_EQ(Control<QPushButton>(about, 1)->text(), Q(text::kOk));
}

}  // namespace

namespace {

// What an earlier program that crashed left behind: its journal of count
// samples (channel k at base + k), its lock free since the writer ended.
std::string LeaveJournal(const Clock& clock, int count, double base, std::int64_t firstStamp) {
    CTarvikDoc doc;
    auto journal = std::make_unique<CaptureJournal>(clock);
    std::string error;
    EXPECT_TRUE(journal->CreateIn(journal_file::DefaultFolder(), &error)) << error;
    for (int slot = 0; slot < count; ++slot) {
        CTarvikDoc::ChannelValues values{};
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            values[static_cast<std::size_t>(k)] = base + k;
        // Values and stamp go into the slot before AppendSample(), which takes the sample from the
        // document. The count is advanced last, once the slot is complete. The mask 0x3FF has ten
        // bits set, one for each channel.
        doc.StoreTemperatures(slot, 0x3FF, values);
        doc.SetTimeStamp(slot, static_cast<std::int32_t>(firstStamp + slot));
        journal->AppendSample(doc, slot, 0x3FF);
        doc.AdvanceSampleCount();
    }
    // Keep() makes the file stay on disk although this writer ends in an orderly way at the
    // return. Without it there might be nothing left to restore.
    journal->Keep();
    return journal->Path();
}

using JournalFrameTest = FrameTest;

TEST_F(JournalFrameTest, OnlyTheFrameKeepsAJournalAndItGoesWithACleanEnd) {
    // A copy of the path, since it is needed after the frame and its journal are gone.
    const std::string own = frame->Session().Journal().Path();
    ASSERT_TRUE(frame->Session().Journal().Active()) << frame->Session().Journal().Error();
    EXPECT_EQ(std::filesystem::path(own).parent_path(), work.Path() / "state" / "klv7306");
    frame->OfferUnfinishedJournals();  // its own journal is not offered
    EXPECT_TRUE(frame->questions.isEmpty());
    frame.reset();
    EXPECT_FALSE(std::filesystem::exists(own));
}

TEST_F(JournalFrameTest, AJournalLeftBehindIsRestoredOnYesAndDrawn) {
    const std::string older = LeaveJournal(clock, 2, 5, kStart - 7200);
    // Both journals are written within moments of each other, so the first is dated back an hour
    // to make their order certain.
    std::filesystem::last_write_time(
        older, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const std::string newer = LeaveJournal(clock, 3, 20.5, kStart - 60);
    frame->show();
    // Taken before the restore, so that the comparison below can show that the chart was redrawn
    // with the new samples.
    const QImage empty = frame->View()->viewport()->grab().toImage();

    frame->answers = {QMessageBox::Yes};
    frame->OfferUnfinishedJournals();
    ASSERT_EQ(frame->questions.size(), 1);  // the older waits for the next start
    // The times follow from the stamps: the first is kStart - 60, or 09:04:30, and the third is
    // two seconds later, 09:04:32.
    EXPECT_EQ(frame->questions[0],
              "Найдены измерения, не сохранённые при прошлом завершении программы (3 отсчёта, с "
              "02.01.2026 09:04:30 по 02.01.2026 09:04:32). Восстановить?");
    const CTarvikDoc& doc = frame->Session().Doc();
    ASSERT_EQ(doc.SampleCount(), 3);
    EXPECT_EQ(doc.TimeStamps()[2], kStart - 58);
    EXPECT_EQ(doc.Temperatures(0)[0], 20.5);
    EXPECT_EQ(doc.Temperatures(9)[2], 29.5);
    EXPECT_EQ(program.pendingMessage,
              "09:05:30  Восстановлены измерения прошлого сеанса: 3 отсчёта");
    EXPECT_NE(frame->View()->viewport()->grab().toImage(), empty);
    // The restored journal may go because its samples have been taken over, which the replay below
    // confirms. The older one was not asked about, so it has to stay.
    EXPECT_FALSE(std::filesystem::exists(newer));
    EXPECT_TRUE(std::filesystem::exists(older));

    // The restored samples are unsaved and in this program's own journal now.
    EXPECT_TRUE(frame->Session().Journal().HasUnsavedSamples());
    const std::vector<std::uint8_t> own = ReadFileBytes(frame->Session().Journal().Path());
    CTarvikDoc replayed;
    EXPECT_EQ(journal_format::Replay(own.data(), own.size(), replayed).samples, 3);
    EXPECT_EQ(replayed.Temperatures(9)[2], 29.5);
}

TEST_F(JournalFrameTest, AJournalDeclinedIsDeletedAndTheStoreStaysEmpty) {
    const std::string left = LeaveJournal(clock, 4, 1, kStart - 60);
    frame->answers = {QMessageBox::No};
    frame->OfferUnfinishedJournals();
    EXPECT_EQ(frame->questions.size(), 1);
    // No is final: the journal is removed, so the next start will not ask about it again.
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_EQ(frame->Session().Doc().SampleCount(), 0);
    EXPECT_FALSE(frame->Session().Journal().HasUnsavedSamples());
}

// The restored session looks as it did: its humidities computed with the
// humidity settings in force. A journal with nothing readable is told of in
// the message pane once and moved aside.
TEST_F(JournalFrameTest, RestoredSamplesHaveHumiditiesAndAnUnreadableJournalIsToldOfOnce) {
    // A reference into the session, so the assignments take effect at once. They come before the
    // offer because the humidities are computed with the settings in force at the restore.
    AcquisitionSettings& settings = frame->Session().Settings();
    settings.wetChannel = 0;  // channel 1 holds the lowest values: the wet bulb
    settings.coefficient = 0.6f;
    LeaveJournal(clock, 3, 20.5, kStart - 60);
    const std::string empty = journal_file::DefaultFolder() + "/empty.journal";
    WriteFileBytes(empty, {});

    frame->answers = {QMessageBox::Yes};
    frame->OfferUnfinishedJournals();
    const CTarvikDoc& doc = frame->Session().Doc();
    ASSERT_EQ(doc.SampleCount(), 3);
    // Channel 6 is the dry one here, at 20.5 + 5 = 25.5, and channel 1 the wet one at 20.5. The
    // coefficient is widened from float because 0.6 as a double is a slightly different number,
    // which would break the exact comparison.
    const double expected = CTools().RelativeHumidity(25.5, 20.5, double{0.6f}, 1000.0);
    EXPECT_LT(expected, 100.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.Humidities(5)[i], expected) << "slot " << i;
    // The current-value windows show the newest restored sample.
    Trigger(kCurrentHumidity);
    Trigger(kCurrentTemperature);
    const auto* humidity = frame->findChild<CDlgRhValue*>();
    const auto* temperature = frame->findChild<CDlgTValue*>();
    ASSERT_NE(humidity, nullptr);
    ASSERT_NE(temperature, nullptr);
    const auto box = [](const QWidget* window, int channel) {
        // Channels count from 1 and the boxes have consecutive numbers, so channel 6 is the first
        // box's number plus 5.
        return Control<QLineEdit>(*window, currentvalue_control::kFirstChannelBox + channel - 1)
            ->text();
    };
    // The wet channel has no humidity of its own, so its box shows a text in place of a number.
    EXPECT_EQ(box(humidity, 1), Q(dialog_text::kWetChannel));
    EXPECT_EQ(box(humidity, 6), dialog_widgets::Fixed3(expected));
    EXPECT_EQ(box(temperature, 10), dialog_widgets::Fixed3(29.5));

    COutputWnd* pane = frame->MessagePane();
    pane->OnDeliveryTick();  // the pane's timer
    ASSERT_EQ(pane->Warnings()->count(), 1);
    EXPECT_EQ(pane->Warnings()->item(0)->text(),
              Q(("09:05:30  Журнал измерений " + empty + " не восстановлен: файл пуст; он " +
                 "перенесён в " + empty + ".damaged")
                    .c_str()));
    EXPECT_TRUE(std::filesystem::exists(empty + ".damaged"));
    EXPECT_FALSE(std::filesystem::exists(empty));
    frame->OfferUnfinishedJournals();
    EXPECT_EQ(pane->Warnings()->count(), 1);
}

TEST_F(JournalFrameTest, ClosingWithUnsavedSamplesAsksWhetherToSaveThem) {
    // close() hides the window but does not destroy the frame, so the test can go on using it
    // afterwards.
    EXPECT_TRUE(frame->close());  // nothing stored: no question
    EXPECT_TRUE(frame->questions.isEmpty());

    StartInstrument();
    Trigger(kStartStop);
    ASSERT_TRUE(frame->Session().Running()) << (notice.texts.empty() ? "" : notice.texts[0]);
    TickToNextSample();
    TickToNextSample();
    ASSERT_EQ(frame->Session().Doc().SampleCount(), 2);
    const std::string own = frame->Session().Journal().Path();
    // Shared by the save attempts below. It confirms the channels, so a save that fails does so
    // because of the file name and not because of this dialog.
    auto acceptChannels = [](QDialog& dialog) {
        Control<QPushButton>(dialog, CDlgSavePreview::kOk)->click();
        return dialog.result();
    };

    frame->answers = {QMessageBox::Cancel};
    // Cancel must come before any side effect: the window stays and the run is not stopped.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(frame->questions, QStringList{Q(text::kSaveBeforeExit)});
    EXPECT_TRUE(frame->Session().Running());

    // Yes, and the save fails or is cancelled: the program stays.
    frame->answers = {QMessageBox::Yes, QMessageBox::Yes};
    frame->fileAnswer = Path("no-such-folder/day.kr");
    frame->modal = acceptChannels;
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(notice.texts.size(), 1u);
    frame->fileAnswer.clear();
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->Session().Running());
    // As long as the samples are not saved, their journal has to remain on disk, even after failed
    // attempts to save.
    EXPECT_TRUE(std::filesystem::exists(own));

    // No: the run stops cleanly and the program closes.
    frame->answers = {QMessageBox::No};
    EXPECT_TRUE(frame->close());
    // One question per attempt: cancelled, failed save, save without a name, and declined.
    EXPECT_EQ(frame->questions.size(), 4);
    EXPECT_FALSE(frame->Session().Running());
    EXPECT_TRUE(program.pendingMessage.ends_with(text::kMonitoringStopped));
    frame.reset();
    EXPECT_FALSE(std::filesystem::exists(own));
}

TEST_F(JournalFrameTest, ClosingAfterASuccessfulSaveOnYesNeedsNoFurtherQuestion) {
    LeaveJournal(clock, 2, 1, kStart - 60);
    // The first answer accepts the restore and the second the save on closing, so their order
    // matters. The restored samples count as unsaved, which is why closing asks at all.
    frame->answers = {QMessageBox::Yes, QMessageBox::Yes};
    frame->OfferUnfinishedJournals();
    frame->fileAnswer = Path("day.kr");
    frame->modal = [](QDialog& dialog) {
        Control<QPushButton>(dialog, CDlgSavePreview::kOk)->click();
        return dialog.result();
    };
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(frame->questions.size(), 2);
    EXPECT_TRUE(QFile::exists(Path("day.kr")));
    EXPECT_FALSE(frame->Session().Journal().HasUnsavedSamples());
    EXPECT_TRUE(frame->close());  // saved: nothing more to ask
    // The count is unchanged, so the second close asked nothing; the successful save had cleared
    // the unsaved mark.
    EXPECT_EQ(frame->questions.size(), 2);
}

}  // namespace
