// What the main window keeps of the user's measurements and settings: the
// question before "Открыть" and "Сброс" replace unsaved samples, an opened
// file's channels, the settings kept across starts (and where), and the
// humidity parameters a restored session brings.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <filesystem>
#include <memory>

#include "commandtable.h"
#include "dlggridy.h"
#include "dlgperiod.h"
#include "dlgsavepreview.h"
#include "dlgsetchannel.h"
#include "dlgsetparametrrh.h"
#include "fakeserialline.h"
#include "gridproperties.h"
#include "instrumentresponder.h"
#include "journalfile.h"
#include "journalrestore.h"
#include "mainfrm.h"
#include "measurementfile.h"
#include "outputlist.h"
#include "outputwnd.h"
#include "panetexts.h"
#include "programsettings.h"
#include "propertieswnd.h"
#include "qtestsupport.h"
#include "runfixture.h"
#include "tarviktexts.h"
#include "testframe.h"
#include "testsupport.h"
#include "tools.h"

namespace {

namespace fs = std::filesystem;
namespace text = tarvik_text;
using namespace tarvik_command;

// The frame whose save chooser answers apart from its open chooser.
class KeepFrame : public TestFrame {
public:
    using TestFrame::TestFrame;
    QString saveAnswer;  // empty: the save chooser is cancelled

protected:
    QString AskSaveFileName(const QString& pattern, const QString&) override {
        askedPatterns << "save " + pattern;
        return saveAnswer;
    }
};

int AcceptChannels(QDialog& dialog) {
    Control<QPushButton>(dialog, CDlgSavePreview::kOk)->click();
    return dialog.result();
}

class KeepFrameTest : public ::testing::Test {
protected:
    KeepFrameTest() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Path("config"));
        StartProgram();
    }

    // A program start: fresh program-wide state and a new window, as after
    // the earlier program ended (or was killed).
    void StartProgram() {
        frame.reset();
        program = std::make_unique<ProgramState>(clock);
        frame = std::make_unique<KeepFrame>(*program, line, notice, clock);
    }
    // Ends the program as a crash would: its journal stays behind.
    void Crash() {
        frame->Session().Engine().KeepJournal();
        frame.reset();
    }

    QString Path(const char* name) const {
        return QString::fromStdString((work.Path() / name).string());
    }
    void Trigger(int number) { frame->Command(number)->trigger(); }
    void StartRun() {
        sim::Options options;
        options.readings.push_back(Channels({{1, 21.5f}, {9, 15.0f}, {10, 18.0f}}));
        line.responder = InstrumentResponder(options);
        Trigger(kStartStop);
        ASSERT_TRUE(frame->Session().Running()) << (notice.texts.empty() ? "" : notice.texts[0]);
    }
    void TickToNextSample() {
        const int before = frame->Session().Doc().SampleCount();
        for (int i = 0; i < 8 && frame->Session().Doc().SampleCount() == before; ++i) {
            frame->Session().Tick();
            clock.now = kStart + ++ticks / 4;
        }
    }
    // A .kr file of count samples holding the channels of mask at value.
    QString KrFile(const char* name, std::uint32_t mask, int count, double value) {
        CTarvikDoc doc;
        for (int i = 0; i < count; ++i) {
            CTarvikDoc::ChannelValues values{};
            values.fill(value);
            doc.StoreTemperatures(i, 0x3FF, values);
            doc.SetTimeStamp(i, static_cast<std::int32_t>(kStart - 100 + i));
            doc.AdvanceSampleCount();
        }
        EXPECT_TRUE(measurement_file::Save((work.Path() / name).string(), doc, mask).ok);
        return Path(name);
    }
    // The message pane's lines, once its tick has delivered what waits.
    QStringList PaneLines() {
        frame->MessagePane()->OnDeliveryTick();
        QStringList lines;
        const COutputList* list = frame->MessagePane()->AllMessages();
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }

    ScopedTimeZone zone{"MSK-3"};
    TempWorkDir work;
    ScopedEnv ports{"KLV7306_PORTS_DIR", work.Path().c_str()};
    ScopedEnv state{"XDG_STATE_HOME", (work.Path() / "state").c_str()};
    RecordingNotice notice;
    FakeClock clock{kStart};
    FakeSerialLine line;
    std::unique_ptr<ProgramState> program;
    std::unique_ptr<KeepFrame> frame;
    int ticks = 0;
};

// «Открыть» and «Сброс» while samples are unsaved ask as closing does; the
// answer decides whether they are saved first, let go or kept. «Открыть»
// stops the run once the user goes on, so no live sample follows the file's
// (the question says so, the pane too); «Сброс» lets it go on into slot 0.
TEST_F(KeepFrameTest, OpenAndResetAskBeforeUnsavedSamplesAreReplaced) {
    enum class Save { None, Written, Cancelled };
    struct Case {
        int command;
        QMessageBox::StandardButton answer;
        Save save;
        bool replaced;
        bool runs;  // afterwards
    };
    const Case cases[] = {
        {kFileOpen, QMessageBox::Cancel, Save::None, false, true},
        {kFileOpen, QMessageBox::No, Save::None, true, false},
        {kFileOpen, QMessageBox::Yes, Save::Written, true, false},
        {kFileOpen, QMessageBox::Yes, Save::Cancelled, false, false},
        {kReset, QMessageBox::Cancel, Save::None, false, true},
        {kReset, QMessageBox::No, Save::None, true, true},
        {kReset, QMessageBox::Yes, Save::Written, true, true},
        {kReset, QMessageBox::Yes, Save::Cancelled, false, true},
    };
    const QString opened = KrFile("other.kr", 0x3FF, 1, 5.0);
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << c.command << ", case " << run);
        StartProgram();
        StartRun();
        TickToNextSample();
        TickToNextSample();
        ASSERT_EQ(frame->Session().Doc().SampleCount(), 2);
        const QString saved = Path(("saved" + std::to_string(run++) + ".kr").c_str());
        frame->saveAnswer = c.save == Save::Written ? saved : QString();
        frame->fileAnswer = opened;
        frame->modal = AcceptChannels;
        frame->answers = {c.answer};

        PaneLines();
        Trigger(c.command);
        EXPECT_EQ(frame->questions,
                  QStringList{Q(c.command == kFileOpen ? text::kSaveBeforeOpenStopping
                                                       : text::kSaveBeforeReset)});
        const CTarvikDoc& doc = frame->Session().Doc();
        if (!c.replaced) {
            EXPECT_EQ(doc.SampleCount(), 2);
            EXPECT_EQ(doc.Temperatures(0)[1], 21.5);
            EXPECT_TRUE(frame->Session().Journal().HasUnsavedSamples());
        } else if (c.command == kFileOpen) {
            EXPECT_EQ(doc.SampleCount(), 1);
            EXPECT_EQ(doc.Temperatures(0)[0], 5.0);
        } else {
            EXPECT_EQ(doc.SampleCount(), 0);
        }
        EXPECT_EQ(fs::exists(saved.toStdString()), c.save == Save::Written);
        if (c.save == Save::Written) {
            CTarvikDoc written;
            ASSERT_TRUE(measurement_file::Open(saved.toStdString(), written, clock).ok);
            EXPECT_EQ(written.SampleCount(), 2);
            EXPECT_EQ(written.Temperatures(0)[1], 21.5);
        }
        EXPECT_EQ(frame->Session().Running(), c.runs);
        EXPECT_EQ(frame->Command(kStartStop)->text(), Q(c.runs ? text::kStop : text::kStart));
        EXPECT_EQ(PaneLines().filter(Q(text::kMonitoringStopped)).size(), c.runs ? 0 : 1);
        const int count = doc.SampleCount();
        TickToNextSample();
        EXPECT_EQ(doc.SampleCount(), count + (c.runs ? 1 : 0));
        if (!c.runs) {
            // «Старт» goes on after what the store holds.
            Trigger(kStartStop);
            TickToNextSample();
            EXPECT_EQ(doc.SampleCount(), count + 1);
            EXPECT_EQ(doc.Temperatures(0)[count], 21.5);
        }
        frame->Session().Stop();
    }

    // With nothing unsaved nothing is asked, and the run stops all the same.
    StartProgram();
    StartRun();
    frame->fileAnswer = opened;
    Trigger(kFileOpen);
    EXPECT_TRUE(frame->questions.isEmpty());
    EXPECT_FALSE(frame->Session().Running());
    EXPECT_EQ(frame->Session().Doc().SampleCount(), 1);
}

// What a file holds is saved: opened and left unchanged, closing asks
// nothing and no journal is left to offer; a sample stored after it makes
// the store unsaved again, the file's samples included.
TEST_F(KeepFrameTest, AnOpenedFileIsUnsavedOnlyOnceItChanges) {
    const QString day = KrFile("day.kr", 0x3FF, 3, 7.0);
    frame->fileAnswer = day;
    Trigger(kFileOpen);
    ASSERT_EQ(frame->Session().Doc().SampleCount(), 3);
    EXPECT_FALSE(frame->Session().Journal().HasUnsavedSamples());
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(frame->questions.isEmpty());

    StartProgram();
    frame->fileAnswer = day;
    Trigger(kFileOpen);
    Crash();
    StartProgram();
    frame->OfferUnfinishedJournals();
    EXPECT_TRUE(frame->questions.isEmpty());

    frame->fileAnswer = day;
    Trigger(kFileOpen);
    StartRun();
    TickToNextSample();
    Crash();
    StartProgram();
    frame->answers = {QMessageBox::Yes};
    frame->OfferUnfinishedJournals();
    ASSERT_EQ(frame->questions.size(), 1);
    const CTarvikDoc& doc = frame->Session().Doc();
    ASSERT_EQ(doc.SampleCount(), 4);
    EXPECT_EQ(doc.Temperatures(0)[2], 7.0);
    EXPECT_EQ(doc.Temperatures(0)[3], 21.5);
}

// A file that stores fewer channels leaves none of the earlier readings in
// the others; when none of its channels is shown, they are shown and named.
TEST_F(KeepFrameTest, AFileWithFewerChannelsShowsNoOtherReadingsAndItsChannels) {
    struct Case {
        std::int32_t shown;
        std::uint32_t stored;
        std::int32_t shownAfter;
        const char* line;  // the pane's line, or none
    };
    const Case cases[] = {
        {0x003, 0x014, 0x017, "Канал3, Канал5"},
        {0x004, 0x014, 0x004, nullptr},  // Канал3 is shown already
        {0x3FF, 0x200, 0x3FF, nullptr},
        {0x003, 0x000, 0x003, nullptr},  // a file without channels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        StartProgram();
        frame->fileAnswer = KrFile("all.kr", 0x3FF, 20, 11.0);
        Trigger(kFileOpen);
        program->enabledMask = c.shown;
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            frame->Session().Doc().Humidities(k)[0] = 50;
        frame->fileAnswer = KrFile("few.kr", c.stored, 14, 33.0);
        Trigger(kFileOpen);

        const CTarvikDoc& doc = frame->Session().Doc();
        ASSERT_EQ(doc.SampleCount(), 14);
        for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
            const bool stored = (c.stored >> k) & 1;
            EXPECT_EQ(doc.Temperatures(k)[13], stored ? 33.0 : CTarvikDoc::kNoValue) << k;
            if (!stored) {
                EXPECT_EQ(doc.Humidities(k)[0], CTarvikDoc::kNoValue) << k;
            }
            EXPECT_EQ(doc.Temperatures(k)[14], 11.0) << k;  // past the file: as the store held it
        }
        EXPECT_EQ(program->enabledMask, c.shownAfter);
        const QStringList lines = PaneLines();
        if (c.line == nullptr) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(lines, QStringList{"09:05:30 " + Q(text::kFileChannelsShown) + Q(c.line)});
        // The pane follows on its tick, and the next start shows them too.
        frame->PropertiesPane()->OnSyncTick();
        EXPECT_EQ(frame->PropertiesPane()->EnableProperty(5)->Value(), Q(pane_text::kEnabled));
        StartProgram();
        frame->PropertiesPane()->OnSyncTick();
        EXPECT_EQ(program->enabledMask, c.shownAfter);
    }
}

// Shown channels, period, Y range and humidity parameters set in the window
// are there again at the next start; a first start has the defaults.
TEST_F(KeepFrameTest, SettingsMadeInTheWindowAreKeptForTheNextStart) {
    const AcquisitionSettings defaults;
    EXPECT_EQ(frame->Session().Settings().pollingPeriod, defaults.pollingPeriod);
    EXPECT_EQ(frame->Session().Settings().wetChannel, defaults.wetChannel);
    EXPECT_EQ(frame->Session().Graph().yMax, 100.0);
    EXPECT_EQ(program->enabledMask, ProgramState::kAllChannels);

    frame->modal = [](QDialog& dialog) {
        if (dialog.inherits("CDlgPeriod")) {
            Control<QLineEdit>(dialog, period_control::kPeriod)->setText("5");
            Control<QPushButton>(dialog, period_control::kSave)->click();
        } else if (dialog.inherits("CDlgGridY")) {
            Control<QLineEdit>(dialog, gridy_control::kYMax)->setText("40.5");
            Control<QLineEdit>(dialog, gridy_control::kYMin)->setText("-10");
            Control<QPushButton>(dialog, gridy_control::kSave)->click();
        } else {
            Control<QComboBox>(dialog, humidity_control::kWetChannel)->setCurrentIndex(8);
            Control<QLineEdit>(dialog, humidity_control::kCoefficient)->setText("0.65");
            Control<QLineEdit>(dialog, humidity_control::kPressure)->setText("1013");
            Control<QPushButton>(dialog, humidity_control::kSave)->click();
        }
        return int{QDialog::Rejected};
    };
    for (int command :
         {period_control::kCommand, gridy_control::kCommand, humidity_control::kCommand})
        Trigger(command);
    // The pane's first tick shows channel 1 alone, as on every first start;
    // channel 2 is switched on in the pane, channel 3 in the setup dialog.
    frame->PropertiesPane()->OnSyncTick();
    ASSERT_EQ(program->enabledMask, 0x001);
    frame->PropertiesPane()->EnableProperty(2)->SetValue(Q(pane_text::kEnabled));
    frame->PropertiesPane()->OnSyncTick();
    frame->show();
    Trigger(kChannelSetup);
    auto* setup = frame->findChild<CDlgSetChannel*>();
    ASSERT_NE(setup, nullptr);
    setup->CheckBox(3)->click();
    ASSERT_EQ(program->enabledMask, 0x007);

    StartProgram();  // a kill -9 loses none of them: each is written as it is made
    const AcquisitionSettings& settings = frame->Session().Settings();
    EXPECT_EQ(settings.pollingPeriod, 5);
    EXPECT_EQ(frame->Session().Graph().yMax, double{40.5f});
    EXPECT_EQ(frame->Session().Graph().yMin, -10.0);
    EXPECT_EQ(settings.wetChannel, 8);
    EXPECT_EQ(settings.coefficient, 0.65f);
    EXPECT_EQ(settings.pressure, 1013.0f);
    frame->PropertiesPane()->OnSyncTick();  // the pane takes the kept channels up
    EXPECT_EQ(program->enabledMask, 0x007);
    EXPECT_EQ(frame->PropertiesPane()->EnableProperty(3)->Value(), Q(pane_text::kEnabled));
    EXPECT_EQ(frame->PropertiesPane()->EnableProperty(4)->Value(), Q(pane_text::kDisabled));
    EXPECT_TRUE(fs::exists(work.Path() / "config" / "klv7306" / "Tarvik.conf"));
}

// A kept value that makes no sense (a hand-edited file) leaves the default.
TEST_F(KeepFrameTest, AKeptValueThatMakesNoSenseLeavesTheDefault) {
    using Values = std::vector<std::pair<const char*, QVariant>>;
    const Values cases[] = {
        {{"Chart/ShownChannels", 0x400}},
        {{"Chart/ShownChannels", -1}},
        {{"Chart/YMin", 50}, {"Chart/YMax", 50}},
        {{"Chart/YMin", 0}, {"Chart/YMax", "nan"}},
        {{"Chart/YMin", 0}},
        {{"Acquisition/PollingPeriod", 0}},
        {{"Acquisition/PollingPeriod", "x"}},
        {{"Humidity/WetChannel", 0}},
        {{"Humidity/WetChannel", 11}},
        {{"Humidity/Coefficient", 0.81}},
        {{"Humidity/Coefficient", "0,65"}},
        {{"Humidity/Pressure", -5}},
        {{"Humidity/Pressure", 2000}},  // beyond what the dialog takes
        {{"Humidity/Pressure", "inf"}},
    };
    const AcquisitionSettings defaults;
    for (const Values& values : cases) {
        SCOPED_TRACE(values[0].first + (" = " + values.back().second.toString().toStdString()));
        frame.reset();
        QSettings settings = program_settings::Of("Tarvik");
        settings.clear();
        for (const auto& [key, value] : values) settings.setValue(key, value);
        settings.sync();
        StartProgram();
        const AcquisitionSettings& kept = frame->Session().Settings();
        EXPECT_EQ(program->enabledMask, ProgramState::kAllChannels);
        EXPECT_EQ(frame->Session().Graph().yMin, -50.0);
        EXPECT_EQ(frame->Session().Graph().yMax, 100.0);
        EXPECT_EQ(kept.pollingPeriod, defaults.pollingPeriod);
        EXPECT_EQ(static_cast<const HumidityParameters&>(kept), defaults);
    }
}

// The settings an earlier version kept in the wizard-named folder are taken
// over once; from then on the program's own file counts.
TEST_F(KeepFrameTest, SettingsOfTheOldFolderAreTakenOverOnce) {
    frame.reset();
    const QString config = Path("config");
    QSettings old(program_settings::kOldOrganization, "Tarvik");
    ASSERT_TRUE(old.fileName().startsWith(config)) << old.fileName().toStdString();
    fs::remove(work.Path() / "config" / "klv7306" / "Tarvik.conf");
    old.setValue(CMainFrame::kLookKey, kLookBlack);
    old.setValue("Chart/ShownChannels", 0x005);
    old.sync();

    StartProgram();
    EXPECT_EQ(frame->Look(), kLookBlack);
    EXPECT_EQ(program->enabledMask, 0x005);
    Trigger(kDefaultLook);
    StartProgram();
    EXPECT_EQ(frame->Look(), kDefaultLook);  // the old file is not read again
    EXPECT_EQ(old.value(CMainFrame::kLookKey).toInt(), kLookBlack);  // nor changed
}

// The humidity parameters in force are in the journal: a restore computes
// with them and puts them in force, whatever the settings at the restart.
TEST_F(KeepFrameTest, ARestoreComputesWithTheHumidityParametersOfItsRun) {
    frame->modal = [](QDialog& dialog) {
        Control<QComboBox>(dialog, humidity_control::kWetChannel)->setCurrentIndex(8);
        Control<QLineEdit>(dialog, humidity_control::kCoefficient)->setText("0.65");
        Control<QPushButton>(dialog, humidity_control::kSave)->click();
        return int{QDialog::Rejected};
    };
    Trigger(humidity_control::kCommand);
    StartRun();
    TickToNextSample();
    TickToNextSample();
    const double expected =
        CTools().RelativeHumidity(21.5, 15.0, static_cast<double>(0.65f), 1000.0);
    ASSERT_EQ(frame->Session().Doc().Humidities(0)[1], expected);
    Crash();
    program_settings::Of("Tarvik").clear();  // the restart has the defaults

    StartProgram();
    ASSERT_EQ(frame->Session().Settings().wetChannel, 9);
    frame->answers = {QMessageBox::Yes};
    frame->OfferUnfinishedJournals();
    const CTarvikDoc& doc = frame->Session().Doc();
    ASSERT_EQ(doc.SampleCount(), 2);
    EXPECT_EQ(doc.Humidities(0)[0], expected);
    EXPECT_EQ(doc.Humidities(0)[1], expected);
    EXPECT_EQ(frame->Session().Settings().wetChannel, 8);
    EXPECT_EQ(frame->Session().Settings().coefficient, 0.65f);
    EXPECT_TRUE(PaneLines().last().endsWith(
        "  Параметры влажности восстановленного сеанса: влажный канал Канал9, "
        "коэффициент 0.650, давление 1000.000"))
        << PaneLines().join('\n').toStdString();
    StartProgram();  // and they are kept
    EXPECT_EQ(frame->Session().Settings().wetChannel, 8);
}

}  // namespace
