// The main frame's alarm limits: Limits.ini read at start, the stored
// samples weighed, the menu's dialog, and the warnings of a restored session.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <filesystem>
#include <fstream>

#include "alarmjournal.h"
#include "capturejournal.h"
#include "commandtable.h"
#include "dlgcurrentvalues.h"
#include "dlglimits.h"
#include "fakeserialline.h"
#include "gridproperties.h"
#include "instrumentresponder.h"
#include "journalfile.h"
#include "limitproperties.h"
#include "mainfrm.h"
#include "outputlist.h"
#include "outputwnd.h"
#include "propertieswnd.h"
#include "qtestsupport.h"
#include "testframe.h"
#include "testsupport.h"
#include "windowalarms.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik_command;

constexpr std::int64_t kStart = 1767333930;  // 2 January 2026 09:05:30 in MSK-3

QStringList Lines(const COutputList* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

// Members are built in declaration order, so the folder in work exists before state points into it
// and before the constructor body uses it. The frame is made later by MakeFrame, which lets a test
// build it after Limits.ini is in place, or build it twice.
class FrameAlarmTest : public testing::Test {
protected:
    FrameAlarmTest() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((work.Path() / "config").string()));
        // Channel 1 gets a high temperature limit and no low one, so a reading above 30 is the one
        // way these tests raise an alarm.
        std::ofstream(alarm_limits::kLimitsFile) << "[Channel1]\nEnabled=1\nTemperatureHigh=30\n";
    }
    void MakeFrame() {
        frame = std::make_unique<TestFrame>(program, line, notice, clock);
        frame->modal = [](QDialog& dialog) { return dialog.exec(); };
    }
    // Stores a sample with channel 1 at value, as a run on the instrument
    // does; the run is started first when it is not running.
    void StoreSample(float value) {
        // The responder is replaced on every call, so the value may change while a run goes on.
        // Index 0 is channel 1.
        sim::Readings readings;
        readings[0] = value;
        sim::Options options;
        options.readings = {readings};
        line.responder = InstrumentResponder(options);
        TimedSession& session = frame->Session();
        if (!session.Running()) {
            frame->Command(kStartStop)->trigger();
            ASSERT_TRUE(session.Running());
        }
        const int target = session.Doc().SampleCount() + 1;
        // One tick need not complete a sample, so the loop ticks until the count rises and gives
        // up after 40 ticks instead of hanging. A failed assertion here leaves this helper, not
        // the calling test.
        for (int i = 0; i < 40 && session.Doc().SampleCount() < target; ++i) session.Tick();
        ASSERT_EQ(session.Doc().SampleCount(), target);
    }

    // POSIX zone strings count westward, so MSK-3 lies three hours ahead of UTC and the expected
    // warning times are local ones.
    ScopedTimeZone zone{"MSK-3"};
    TempWorkDir work;
    ScopedEnv state{"XDG_STATE_HOME", (work.Path() / "state").c_str()};
    RecordingNotice notice;
    FakeClock clock{kStart};
    ProgramState program{clock};
    FakeSerialLine line;  // outlives the frame and the run that holds it
    std::unique_ptr<TestFrame> frame;
};

TEST_F(FrameAlarmTest, LimitsFromTheWorkingFolderWarnOfAStoredSampleAndRedden) {
    MakeFrame();
    // Channels are counted from 0 in the settings and in InAlarm, but from 1 in the properties
    // pane. Both lines look at channel 1.
    EXPECT_EQ(frame->Alarms().Settings().channels[0].temperature.high, 30.0);
    EXPECT_EQ(frame->PropertiesPane()->LimitProperties()->TemperatureProperty(1)->Value(), "; 30");
    frame->Command(kCurrentTemperature)->trigger();
    auto* window = frame->findChild<CDlgTValue*>();
    ASSERT_NE(window, nullptr);

    // 31.25 is exact in binary, so the warning's two decimals involve no rounding.
    StoreSample(31.25f);
    frame->MessagePane()->OnDeliveryTick();  // the pane's timer
    const QStringList warnings = Lines(frame->MessagePane()->Warnings());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], "09:05:30 Канал1: температура 31,25 выше предела 30,00");
    window->Tick();
    EXPECT_EQ(Control<QLineEdit>(*window, currentvalue_control::kFirstChannelBox)
                  ->palette()
                  .color(QPalette::Text),
              QColor(Qt::red));
    // Kept with its date.
    EXPECT_EQ(alarm_journal::Read(frame->Session().Journal().Path()),
              std::vector<std::string>{"2026-01-02 " + warnings[0].toStdString()});

    frame->answers = {QMessageBox::No};  // not saved first
    frame->Command(kReset)->trigger();   // a new measurement starts normal
    EXPECT_FALSE(frame->Alarms().InAlarm(0, alarm_limits::Quantity::Temperature));
}

TEST_F(FrameAlarmTest, TheSettingsMenuOpensTheLimitsDialogWhichSavesLimitsIni) {
    MakeFrame();
    // This replaces the exec of MakeFrame: the dialog is filled in and saved without an event
    // loop, and its result is handed back as exec would do.
    frame->modal = [](QDialog& dialog) {
        Control<QLineEdit>(dialog, limits_control::kFirstRow + 1)->setText("-5,5");
        Control<QPushButton>(dialog, limits_control::kSave)->click();
        return dialog.result();
    };
    frame->Command(kChannelLimits)->trigger();
    alarm_limits::LimitsSettings read;
    ASSERT_TRUE(alarm_limits::ReadLimitsFile(alarm_limits::kLimitsFile, false, read).ok);
    // The low limit typed with a decimal comma comes back as -5.5, while the high limit of 30,
    // which the test did not touch, survives the save.
    EXPECT_EQ(read.channels[0].temperature.low, -5.5);
    EXPECT_EQ(read.channels[0].temperature.high, 30.0);
    // The pane shows the low limit, a semicolon and the high limit. It keeps the old text until
    // its own sync tick runs.
    EXPECT_EQ(frame->PropertiesPane()->LimitProperties()->TemperatureProperty(1)->Value(), "; 30");
    frame->PropertiesPane()->OnSyncTick();
    EXPECT_EQ(frame->PropertiesPane()->LimitProperties()->TemperatureProperty(1)->Value(),
              "-5,5; 30");
}

// A program that crashed in alarm: the next one restores its samples and
// shows its warnings as they were posted.
TEST_F(FrameAlarmTest, ARestoredSessionShowsTheWarningsItHad) {
    std::string left;
    QStringList shown;
    {
        MakeFrame();
        StoreSample(31.25f);
        clock.now += 10;
        // The first sample goes over the limit of 30 and this one is back under it; together they
        // give the two lines asserted below.
        StoreSample(29.0f);
        frame->MessagePane()->OnDeliveryTick();
        shown = Lines(frame->MessagePane()->Warnings());
        ASSERT_EQ(shown.size(), 2);
        // The path has to be copied now, since the session goes away with the frame.
        left = frame->Session().Journal().Path();
        // Its journal stays as a crash would leave it.
        frame->Session().Engine().KeepJournal();
        frame.reset();
    }
    ASSERT_TRUE(fs::exists(alarm_journal::PathBeside(left)));
    // With an hour gone by, warnings stamped at the restore would differ from those in shown.
    clock.now += 3600;
    // The program state belongs to the fixture and outlives the first frame, so its pending
    // message is emptied by hand, as in a new process.
    program.pendingMessage.clear();
    MakeFrame();
    frame->answers = {QMessageBox::Yes};
    frame->OfferUnfinishedJournals();
    ASSERT_GT(frame->Session().Doc().SampleCount(), 0);
    frame->MessagePane()->OnDeliveryTick();  // the pane's timer
    const QStringList warnings = Lines(frame->MessagePane()->Warnings());
    EXPECT_EQ(warnings, shown);
    // The warnings move with the samples: the file beside the old journal is gone, and the new
    // session's journal holds the same lines with their original date.
    EXPECT_FALSE(fs::exists(alarm_journal::PathBeside(left)));
    std::vector<std::string> expected;
    for (const QString& warning : shown) expected.push_back("2026-01-02 " + warning.toStdString());
    EXPECT_EQ(alarm_journal::Read(frame->Session().Journal().Path()), expected);
}

}  // namespace
