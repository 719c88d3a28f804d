// The window as a psychrometer and a calibrated thermometer: the dew point
// mode and its current-value window, the humidity dialog's presets and ice
// bulb, the plain UTF-8 CSV, and the calibration corrections read at start
// and edited in their dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>

#include "commandtable.h"
#include "correctionsfile.h"
#include "dialogtexts.h"
#include "dlgcorrections.h"
#include "dlgcurrentvalues.h"
#include "dlgsetparametrrh.h"
#include "fakeserialline.h"
#include "gridproperties.h"
#include "instrumentresponder.h"
#include "outputlist.h"
#include "outputwnd.h"
#include "propertieswnd.h"
#include "psychrometerframefixture.h"
#include "psychrometry.h"
#include "qtestsupport.h"
#include "testframe.h"
#include "testsupport.h"

namespace {

using namespace tarvik_command;

// Inserting the stream buffer copies the whole file at once, line ends included, so a CRLF
// difference shows up in a comparison. A file that cannot be opened gives an empty string, which
// makes the caller's comparison fail instead of throwing.
std::string FileText(const std::filesystem::path& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// Short names over the shared frame fixture. Commands are reached by number and triggered as
// QActions, so a test goes the same way as a menu click. The helpers go through frame, which is
// why each test calls MakeFrame before them.
class HumidityWindowTest : public PsychrometerFrameFixture {
protected:
    QAction* Command(int number) const { return frame->Command(number); }
    void Trigger(int number) { Command(number)->trigger(); }
    void StoreOneSample() { StoreSamples(1); }
};

// The sections stand out of order in the file, yet the pane names the channels in ascending order.
// Humidity must be derived from the corrected pair, 20.225 and 15.5, not from the raw readings.
TEST_F(HumidityWindowTest, CorrectionsReadAtStartAreSaidAndGoOnEveryReading) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // MakeFrame reads it.
    std::ofstream("Corrections.ini") << "[Channel10]\n0=0,5\n[Channel1]\n-10=0\n30=0,3\n";
    MakeFrame();
    ASSERT_EQ(PaneLines().size(), 1);
    EXPECT_TRUE(PaneLines()[0].endsWith(Q(" Поправки по калибровке: каналы 1, 10")))
        << PaneLines()[0].toStdString();
    // The raw reading of channel 1 is 20. Between the points -10 and 30 it lies (20 + 10) / 40 =
    // 0.75 of the way, so the correction is 0.75 * 0.3 = 0.225.
    StoreOneSample();
    const CTarvikDoc& doc = frame->Session().Doc();
    EXPECT_NEAR(doc.Temperatures(0)[0], 20.225, 1e-6);  // three quarters of 0.3
    // Channel 10 has a single point, at 0, and its 0.5 applies unchanged at a reading of 15: one
    // point shifts the channel by a constant.
    EXPECT_NEAR(doc.Temperatures(9)[0], 15.5, 1e-6);
    EXPECT_NEAR(doc.Humidities(0)[0],
                psychrometry::RelativeHumidity(20.225, 15.5, {0.7f, 1000, false}), 1e-9);
}

// One bad line leaves the whole set empty, and the program still starts. The message carries the
// file name, the line number and the text that was refused.
TEST_F(HumidityWindowTest, AMistakeInTheFileIsAnErrorLineAndNothingIsCorrected) {
    std::ofstream("Corrections.ini") << "[Channel1]\n20=x\n";
    MakeFrame();
    ASSERT_EQ(frame->MessagePane()->Errors()->count(), 1);
    EXPECT_TRUE(frame->MessagePane()->Errors()->item(0)->text().endsWith(
        Q(" Поправки не прочитаны: Corrections.ini: line 2: correction 'x' is not a number")));
    EXPECT_TRUE(frame->Session().Engine().Corrections().Empty());
}

// The three mode commands behave as one exclusive choice, while the current-value window has a
// check mark of its own.
TEST_F(HumidityWindowTest, DewPointModeAndItsCurrentValueWindow) {
    MakeFrame();
    StoreOneSample();
    Trigger(kDewPointMode);
    // A reference to the live state, so the check after the switch to humidity sees the new mode
    // without fetching it again.
    const GraphState& graph = frame->Session().Graph();
    EXPECT_EQ(graph.shown, ShownQuantity::DewPoint);
    EXPECT_TRUE(Command(kDewPointMode)->isChecked());
    EXPECT_FALSE(Command(kTemperatureMode)->isChecked());
    EXPECT_FALSE(Command(kHumidityMode)->isChecked());

    Trigger(kCurrentDewPoint);
    // The window is looked for only after its command has run, and the ASSERT guards the pointer
    // used below.
    auto* window = frame->findChild<CDlgTdValue*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), Q(dialog_text::kDewPointValuesTitle));
    EXPECT_EQ(window->ChannelText(1), "11.484");  // 20 °C at 57.97 %
    // The wet bulb has no dew point of its own.
    EXPECT_EQ(window->ChannelText(10), Q(dialog_text::kWetChannel));
    // Channel 2 is not measured here, so it shows the text for a channel that is off instead of a
    // number.
    EXPECT_EQ(window->ChannelText(2), Q(dialog_text::kChannelOff));
    EXPECT_TRUE(Command(kCurrentDewPoint)->isChecked());

    Trigger(kHumidityMode);
    EXPECT_NE(graph.shown, ShownQuantity::DewPoint);
    EXPECT_FALSE(Command(kDewPointMode)->isChecked());
}

TEST_F(HumidityWindowTest, ExportUtf8WritesTheShownChannelsWithHumidityAndDewPoint) {
    MakeFrame();
    StoreOneSample();
    // Bit 0 alone leaves channel 1 as the only shown channel. The wet bulb on channel 10 gets no
    // columns, yet humidity and dew point of channel 1 are still written.
    program.enabledMask = 0x001;
    // The answer has to be in place before the command runs, because the export takes its path
    // from it.
    frame->fileAnswer = Q((work.Path() / "day.csv").c_str());
    Trigger(kExportUtf8);
    // Compared byte for byte: CRLF line ends, a decimal point, four decimals, and a time with its
    // UTC offset.
    EXPECT_EQ(FileText(work.Path() / "day.csv"),
              "time,channel1,channel1_humidity,channel1_dew_point\r\n"
              "2026-01-02T09:05:30+03:00,20.0000,57.9664,11.4841\r\n");
}

// Three visits to the same dialog through the frame: a refusal, a save, and another refusal on top
// of what was saved. The frame's modal hook plays the user each time, and its return value is the
// dialog's result.
TEST_F(HumidityWindowTest, CorrectionsDialogSortsSavesAndRefusesTwins) {
    MakeFrame();
    // Appends below the rows already there, so points loaded by the dialog stay in the table. The
    // table takes ownership of each item, and each row must bring three cells: channel, reading,
    // correction.
    const auto fill = [](QTableWidget* table, std::vector<QStringList> rows) {
        for (const QStringList& cells : rows) {
            const int row = table->rowCount();
            table->insertRow(row);
            for (int column = 0; column < 3; ++column)
                table->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
    };
    // Two points of channel 3 at one reading: refused, nothing written.
    frame->modal = [&](QDialog& dialog) {
        fill(Control<QTableWidget>(dialog, corrections_control::kTable),
             {{"3", "20", "0,1"}, {"3", "20.0", "0,2"}});
        Control<QPushButton>(dialog, corrections_control::kSave)->click();
        EXPECT_TRUE(dialog.isVisible() || dialog.result() != QDialog::Accepted);
        // The refused save did not accept the dialog, so the hook ends it as a user who gives up
        // would.
        return int{QDialog::Rejected};
    };
    // Runs the hook set above, so the hook must be assigned before each trigger.
    Trigger(kChannelCorrections);
    // The twins are found by value, not by text: "20" and "20.0" are the same reading.
    EXPECT_EQ(notice.texts, (std::vector<std::string>{"Канал3: две точки при одном показании"}));
    EXPECT_FALSE(std::filesystem::exists(work.Path() / "Corrections.ini"));

    // A decimal comma or point, in any order, an empty row: saved sorted.
    notice.texts.clear();
    frame->modal = [&](QDialog& dialog) {
        // Channel 3 is given with 40 before -20, and the file must list -20 first. The commas
        // become points on the way out, and the blank row leaves no trace.
        fill(Control<QTableWidget>(dialog, corrections_control::kTable),
             {{"3", "40", "-0,05"}, {"", "", ""}, {"3", "-20", "0.15"}, {"7", "0", "0,3"}});
        Control<QPushButton>(dialog, corrections_control::kSave)->click();
        return dialog.result();
    };
    Trigger(kChannelCorrections);
    EXPECT_TRUE(notice.texts.empty());
    EXPECT_EQ(FileText(work.Path() / "Corrections.ini"),
              "; Calibration corrections, degrees Celsius: reading=correction\n"
              "[Channel3]\n-20=0.15\n40=-0.05\n[Channel7]\n0=0.3\n");
    // The running engine has the new corrections without a restart. Channel k is bit k - 1, so
    // channels 3 and 7 give 0x04 + 0x40 = 0x44.
    EXPECT_EQ(frame->Session().Engine().Corrections().CorrectedMask(), 0x44u);

    // A row that is no point names itself.
    frame->modal = [&](QDialog& dialog) {
        fill(Control<QTableWidget>(dialog, corrections_control::kTable), {{"11", "0", "0"}});
        Control<QPushButton>(dialog, corrections_control::kSave)->click();
        return dialog.result();
    };
    Trigger(kChannelCorrections);
    // The dialog opens with the three points saved; the new row is the fourth.
    EXPECT_EQ(notice.texts, (std::vector<std::string>{"Строка 4: номер канала от 1 до 10"}));
}

// The dialog alone, with its saves and questions recorded.
class CorrectionsDialogTest : public ::testing::Test {
protected:
    // The callbacks capture this, so the dialog must be destroyed before the fixture. Tests hold
    // it in a local, which ends first. Each save is recorded and reported as a success, so nothing
    // touches the disk.
    std::unique_ptr<CDlgCorrections> Open(const ChannelCorrections& existing) {
        auto dialog = std::make_unique<CDlgCorrections>(
            existing,
            [this](const ChannelCorrections& corrections) {
                saved.push_back(corrections);
                return FileResult::Success();
            },
            [this](const QString& question) {
                questions << question;
                return yes;
            },
            notice);
        return dialog;
    }
    // Set takes a zero-based index, so this is channel 1 with +0.1 at a reading of 20.
    static ChannelCorrections OnePoint() {
        ChannelCorrections corrections;
        corrections.Set(0, {{20, 0.1}});
        return corrections;
    }

    RecordingNotice notice;
    std::vector<ChannelCorrections> saved;
    QStringList questions;
    // The answer given to each question. It is read when the question comes, so it must be set
    // before the click on save.
    bool yes = false;
};

// «Добавить строку» leaves the typing in the new row; Enter there ends the
// edit and saves nothing.
TEST_F(CorrectionsDialogTest, ANewRowTakesTheTypingAndEnterInTheTableSavesNothing) {
    std::unique_ptr<CDlgCorrections> dialog = Open(OnePoint());
    dialog->show();
    // Keys below are sent to the focus widget, and without an active window there is none. Hence
    // the wait before any typing.
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* add = Control<QPushButton>(*dialog, corrections_control::kAddRow);
    add->setFocus();
    QTest::mouseClick(add, Qt::LeftButton);
    // Tab commits the cell and moves the typing on to the next one. The focus widget is asked for
    // again at each step, since a cell's editor does not outlive its edit.
    for (const char* cell : {"3", "30", "0,2"}) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(cell));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Enter ends the edit; once more, on the table itself, it does nothing.
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Lets the pending events of the closing editor run, so that the next look at the focus
        // finds where it settled.
        QApplication::processEvents();
    }
    // Focus resting on the table shows that Enter did not reach the save button.
    EXPECT_EQ(QApplication::focusWidget(), dialog->Table());
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(dialog->isVisible());
    QTableWidget* table = dialog->Table();
    // One row from OnePoint and the one just added, which is therefore row 1.
    ASSERT_EQ(table->rowCount(), 2);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(table->item(1, column)->text(), (QStringList{"3", "30", "0,2"})[column]);

    Control<QPushButton>(*dialog, corrections_control::kSave)->click();
    ASSERT_EQ(saved.size(), 1u);
    // Channel 1 from the start and channel 3 from the typing: bits 0 and 2, 0x1 + 0x4 = 0x5.
    EXPECT_EQ(saved[0].CorrectedMask(), 0x5u);
    // Neither 0.1 nor 0.2 is beyond 5 degrees, so the save went through unasked.
    EXPECT_TRUE(questions.isEmpty());
}

// What "Сохранить" asks first, and what it refuses, in Russian.
TEST_F(CorrectionsDialogTest, DeletingAllOrALargeCorrectionIsAskedAndOutOfRangeRefused) {
    // One row of the table below: what the dialog starts with, what is typed, how the user
    // answers, and what must follow. A null question or message means that none may appear.
    struct Case {
        bool existing;
        std::vector<QStringList> rows;
        bool yes;
        const char* question;  // or none
        const char* message;   // or none
        bool saves;
    };
    // Asked only when corrections existed before. A table holding just a blank row counts as
    // empty.
    const char* deleteAll = "В таблице нет ни одной поправки. Удалить все поправки каналов?";
    // Exactly 5 and -5 pass unasked, while 7.5 and -5.01 are asked about together, by their row
    // numbers 1 and 3. Hard refusals come without a question: 150 is beyond 5 as well, but only
    // the message about 100 appears, even though the user would say yes.
    const Case cases[] = {
        {true, {}, false, deleteAll, nullptr, false},
        {true, {{"", "", ""}}, true, deleteAll, nullptr, true},
        {false, {}, false, nullptr, nullptr, true},  // nothing there to lose
        {false, {{"2", "0", "5"}, {"2", "10", "-5"}}, false, nullptr, nullptr, true},
        {false,
         {{"2", "0", "7,5"}, {"2", "10", "0"}, {"3", "0", "-5,01"}},
         false,
         "Поправка больше ±5 °C в строках: 1, 3. Сохранить поправки?",
         nullptr,
         false},
        {false,
         {{"2", "0", "7,5"}},
         true,
         "Поправка больше ±5 °C в строках: 1. Сохранить поправки?",
         nullptr,
         true},
        {false, {{"2", "0", "150"}}, true, nullptr, "Строка 1: поправка больше ±100 °C", false},
        // Channel and numbers as --correction reads them: no sign, no exponent.
        {false, {{"+2", "0", "0,1"}}, true, nullptr, "Строка 1: номер канала от 1 до 10", false},
        {false,
         {{"2", "1e1", "0,1"}},
         true,
         nullptr,
         "Строка 1: показание и поправка — числа с десятичной запятой или точкой",
         false},
        {false,
         {{"2", "6000", "0"}},
         true,
         nullptr,
         "Строка 1: показание вне диапазона прибора (больше -1000 и меньше 5000 °C)",
         false},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Puts the case's number, counted from 0, into each failure message.
        SCOPED_TRACE(index++);
        // The records belong to the fixture and would otherwise carry over from the case before.
        saved.clear();
        questions.clear();
        notice.texts.clear();
        yes = c.yes;
        std::unique_ptr<CDlgCorrections> dialog =
            Open(c.existing ? OnePoint() : ChannelCorrections{});
        QTableWidget* table = dialog->Table();
        // Drops the row loaded from OnePoint, so that the table holds just the case's rows and the
        // row numbers in the messages start at 1.
        table->setRowCount(0);
        for (const QStringList& cells : c.rows) {
            const int row = table->rowCount();
            table->insertRow(row);
            for (int column = 0; column < 3; ++column)
                table->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
        Control<QPushButton>(*dialog, corrections_control::kSave)->click();
        EXPECT_EQ(questions, c.question ? QStringList{Q(c.question)} : QStringList{});
        EXPECT_EQ(notice.texts,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(saved.size(), c.saves ? 1u : 0u);
        // Only a completed save closes the dialog as accepted. A refusal or a "no" leaves the
        // corrections unsaved and the dialog unaccepted.
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.saves);
    }
}

// Works in both directions: a command changes the session and the pane follows at its next tick,
// then edits in the pane change the session and the checked command.
TEST_F(HumidityWindowTest, PropertiesPaneFollowsTheModeAndEditsThePsychrometer) {
    MakeFrame();
    CPsychrometerProperties* pane = frame->PropertiesPane()->PsychrometerProperties();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->ModeProperty()->Value(), Q("Температура"));
    EXPECT_EQ(pane->PsychrometerProperty()->Value(), Q("Свой — 0,700"));
    EXPECT_EQ(pane->IceBulbProperty()->Value(), Q("Нет"));

    Trigger(kDewPointMode);
    // The tick is called by hand, so the test does not depend on a timer.
    frame->PropertiesPane()->OnSyncTick();
    EXPECT_EQ(pane->ModeProperty()->Value(), Q("Точка росы"));

    // Edits in the grid: the mode through its command, the rest into the settings.
    pane->ModeProperty()->SetValue(Q("Влажность"));
    pane->PsychrometerProperty()->SetValue(Q(dialog_text::kPresetIndoor));
    pane->IceBulbProperty()->SetValue(Q("Да"));
    frame->PropertiesPane()->OnSyncTick();
    EXPECT_EQ(frame->Session().Graph().shown, ShownQuantity::Humidity);
    EXPECT_TRUE(Command(kHumidityMode)->isChecked());
    // The indoor preset stands for 1.2, which replaces the 0.700 shown at the start.
    EXPECT_EQ(frame->Session().Settings().coefficient, 1.2f);
    EXPECT_TRUE(frame->Session().Settings().iceBulb);
    EXPECT_EQ(pane->ModeProperty()->Value(), Q("Влажность"));
}

// Field and list follow each other, and the range check on saving lets a preset through even where
// a typed value of that size would be refused.
TEST(HumidityPresets, APresetFillsTheFieldAndTheFieldShowsItsPreset) {
    AcquisitionSettings settings;
    RecordingNotice notice;
    CDlgSetParametrRh dialog(settings, notice);
    using namespace humidity_control;
    auto* preset = Control<QComboBox>(dialog, kPreset);
    auto* coefficient = Control<QLineEdit>(dialog, kCoefficient);
    ASSERT_EQ(preset->count(), 4);
    EXPECT_EQ(preset->currentText(), Q(dialog_text::kPresetOwn));  // 0.7 is none of them

    struct Case {
        int index;
        const char* shown;
        float stored;
    };
    for (const Case c :
         {Case{0, "0.662", 0.662f}, Case{1, "0.800", 0.8f}, Case{2, "1.200", 1.2f}}) {
        preset->setCurrentIndex(c.index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits
        // it itself.
        emit preset->activated(c.index);
        EXPECT_EQ(coefficient->text(), c.shown);
        Control<QPushButton>(dialog, kSave)->click();
        EXPECT_TRUE(notice.texts.empty());  // 1.2 passes as a preset
        EXPECT_EQ(dialog.Settings().coefficient, c.stored);
    }
    // Typing a preset's value shows it; another value is "Свой", and beyond
    // 0.6...0.8 it is still refused.
    coefficient->setText("0.662");
    // As with the list, setText does not emit textEdited; without this line the preset would not
    // follow the field.
    emit coefficient->textEdited(coefficient->text());
    EXPECT_EQ(preset->currentIndex(), 0);
    // 1.1 lies between the presets 0.8 and 1.2 but equals neither, so it falls back to the user's
    // own value and its narrower range.
    coefficient->setText("1.1");
    emit coefficient->textEdited(coefficient->text());
    EXPECT_EQ(preset->currentText(), Q(dialog_text::kPresetOwn));
    Control<QPushButton>(dialog, kSave)->click();
    EXPECT_EQ(notice.texts, (std::vector<std::string>{dialog_text::kBadCoefficient}));
}

// Default settings have a dry-looking start, with the box unticked; the tick must reach Settings
// through the save button like the other parameters.
TEST(HumidityPresets, IceBulbIsSavedWithTheOtherParameters) {
    AcquisitionSettings settings;
    RecordingNotice notice;
    CDlgSetParametrRh dialog(settings, notice);
    auto* ice = Control<QCheckBox>(dialog, humidity_control::kIceBulb);
    ASSERT_NE(ice, nullptr);
    EXPECT_EQ(ice->text(), Q(dialog_text::kIceBulb));
    EXPECT_FALSE(ice->isChecked());
    ice->setChecked(true);
    Control<QPushButton>(dialog, humidity_control::kSave)->click();
    EXPECT_TRUE(dialog.Settings().iceBulb);
}

}  // namespace
