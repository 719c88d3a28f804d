#include "pelmaradlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "aboutdlg.h"
#include "archivehelpers.h"
#include "fakeserialline.h"
#include "instrumentresponder.h"
#include "maker.h"
#include "qtestsupport.h"

namespace {

namespace text = pelmara_text;
namespace fs = std::filesystem;

// The dialog with the file chooser answered by the test.
class TestDlg : public CPelmaraDlg {
public:
    TestDlg(SerialLine& line, Notice* notice) : CPelmaraDlg(line, notice) {}
    QString answer;
    QString askedPattern;

protected:
    QString AskSaveFileName(const QString& pattern) override {
        askedPattern = pattern;
        return answer;
    }
};

// Records 0-5 of a ten-channel archive, each with a time stamp of its own.
sim::Options SixRecords() {
    sim::Options options;
    for (std::int8_t r = 0; r < 6; ++r) options.archive.push_back(Record({r, 0, 9, 1, 2, 3}, 2, r));
    return options;
}

TEST(PelmaraDlg, FirstStartShowsTheDefaultsAndWritesComPortIni) {
    TempWorkDir work;
    RecordingNotice notice;
    FakeSerialLine line;
    CPelmaraDlg dialog(line, &notice);
    using namespace pelmara_control;

    EXPECT_EQ(dialog.windowTitle(), "Pelmara");
    EXPECT_EQ(Control<QComboBox>(dialog, kPort)->currentText(), "COM1");
    EXPECT_EQ(Control<QComboBox>(dialog, kPort)->count(), 10);
    EXPECT_EQ(Control<QComboBox>(dialog, kSpeed)->currentText(), "9600");
    EXPECT_EQ(Control<QComboBox>(dialog, kSpeed)->count(), 12);
    EXPECT_EQ(Control<QComboBox>(dialog, kDevice)->currentText(), Q(text::kDevice7306));
    EXPECT_EQ(Control<QComboBox>(dialog, kFileType)->currentText(), Q(text::kFileTypeCsv));
    EXPECT_EQ(Control<QLineEdit>(dialog, kFirstRecord)->text(), "0");
    EXPECT_EQ(Control<QLineEdit>(dialog, kLastRecord)->text(), "150");
    EXPECT_EQ(Control<QLineEdit>(dialog, kFileName)->text(), "Arhive.csv");
    EXPECT_TRUE(Control<QLineEdit>(dialog, kFileName)->isReadOnly());
    EXPECT_EQ(Control<QLineEdit>(dialog, kStatus)->text(), "");
    EXPECT_EQ(Control<QProgressBar>(dialog, kProgress)->value(), 0);
    EXPECT_EQ(Control<QPushButton>(dialog, kStart)->text(), Q(text::kStart));
    EXPECT_EQ(Control<QPushButton>(dialog, kExit)->text(), Q(text::kExit));
    EXPECT_EQ(Control<QPushButton>(dialog, kBrowse)->text(), Q(text::kBrowse));
    EXPECT_EQ(ReadFileBytes("ComPort.ini").size(), 82u);
    EXPECT_TRUE(notice.texts.empty());
}

TEST(PelmaraDlg, TakesThePortChoiceFromComPortIni) {
    TempWorkDir work;
    int portIndex = 2, speedIndex = 10;
    CIniFile().WriteComFile(&portIndex, &speedIndex);
    RecordingNotice notice;
    FakeSerialLine line;
    CPelmaraDlg dialog(line, &notice);
    EXPECT_EQ(Control<QComboBox>(dialog, pelmara_control::kPort)->currentText(), "COM3");
    EXPECT_EQ(Control<QComboBox>(dialog, pelmara_control::kSpeed)->currentText(), "115200");
}

TEST(PelmaraDlg, RecordBoxWithoutAnIntegerStopsStart) {
    const char* cases[] = {"", "2147483648", "99999999999999999999"};
    for (const char* entry : cases) {
        TempWorkDir work;
        RecordingNotice notice;
        FakeSerialLine line;
        CPelmaraDlg dialog(line, &notice);
        Control<QLineEdit>(dialog, pelmara_control::kLastRecord)->setText(entry);
        fs::remove("ComPort.ini");
        Control<QPushButton>(dialog, pelmara_control::kStart)->click();
        EXPECT_EQ(notice.texts, (std::vector<std::string>{text::kNotAnInteger})) << entry;
        EXPECT_FALSE(dialog.Run().Busy());
        EXPECT_FALSE(fs::exists("ComPort.ini")) << "the run must not have begun";
    }
}

TEST(PelmaraDlg, RecordBoxesTakeDigitsOnly) {
    TempWorkDir work;
    RecordingNotice notice;
    FakeSerialLine line;
    CPelmaraDlg dialog(line, &notice);
    const QValidator* digits =
        Control<QLineEdit>(dialog, pelmara_control::kFirstRecord)->validator();
    ASSERT_NE(digits, nullptr);
    int position = 0;
    for (QString entry : {QString("-1"), QString("1.5"), QString("1e3")})
        EXPECT_EQ(digits->validate(entry, position), QValidator::Invalid) << entry.toStdString();
    QString good = "0150";
    EXPECT_EQ(digits->validate(good, position), QValidator::Acceptable);
}

TEST(PelmaraDlg, StartReadsTheArchiveAndShowsTheEnd) {
    TempWorkDir work;
    FakeSerialLine line;
    line.responder = InstrumentResponder(SixRecords());
    RecordingNotice notice;
    CPelmaraDlg dialog(line, &notice);
    Control<QLineEdit>(dialog, pelmara_control::kLastRecord)->setText("5");
    auto* timer = dialog.findChild<QTimer*>("100");
    ASSERT_NE(timer, nullptr);

    Control<QPushButton>(dialog, pelmara_control::kStart)->click();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_EQ(Control<QLineEdit>(dialog, pelmara_control::kStatus)->text(), Q(text::kReading));
    for (int tick = 0; tick < 20 && timer->isActive(); ++tick) dialog.OnTick();

    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(Control<QLineEdit>(dialog, pelmara_control::kStatus)->text(), Q(text::kFinished));
    EXPECT_EQ(Control<QProgressBar>(dialog, pelmara_control::kProgress)->value(), 100);
    EXPECT_EQ(dialog.Run().LinesWritten(), 6);
    EXPECT_TRUE(notice.texts.empty());
    EXPECT_TRUE(fs::exists("Arhive.csv"));
}

TEST(PelmaraDlg, ClosingDuringARunKeepsEveryRecordRead) {
    sim::Options options;
    options.archive = OneRecordPerStamp(8);
    TempWorkDir work;
    FakeSerialLine line;
    line.responder = InstrumentResponder(options);
    RecordingNotice notice;
    CPelmaraDlg dialog(line, &notice);
    Control<QLineEdit>(dialog, pelmara_control::kLastRecord)->setText("7");
    Control<QPushButton>(dialog, pelmara_control::kStart)->click();
    while (dialog.Run().Busy() && dialog.Run().RepliesAccepted() < 3) dialog.OnTick();
    ASSERT_EQ(dialog.Run().LinesWritten(), 2);  // record 2's group is still open

    dialog.reject();  // where "Выход", the close box and Esc all end
    EXPECT_FALSE(dialog.Run().Busy());
    EXPECT_EQ(dialog.Run().Outcome(), ArchiveOutcome::Interrupted);
    EXPECT_FALSE(dialog.findChild<QTimer*>("100")->isActive());
    EXPECT_EQ(FileText("Arhive.csv"),
              Header() + RecordLine(0, 2) + RecordLine(1, 3) + RecordLine(2, 3));
    EXPECT_TRUE(notice.texts.empty());
}

// Notes what the status box said, and whether timer 100 still ran, when
// each message box went up.
class StatusAtNotice : public Notice {
public:
    void Show(const std::string& text) override {
        texts.push_back(text);
        statuses.push_back(status == nullptr ? QString() : status->text());
        timerRunning.push_back(timer != nullptr && timer->isActive());
    }
    QLineEdit* status = nullptr;
    QTimer* timer = nullptr;
    std::vector<std::string> texts;
    QStringList statuses;
    std::vector<bool> timerRunning;
};

TEST(PelmaraDlg, StatusShowsTheEndBeforeTheMessageBox) {
    TempWorkDir work;
    FakeSerialLine line;
    line.responder = InstrumentResponder(SixRecords());
    StatusAtNotice notice;
    CPelmaraDlg dialog(line, &notice);
    notice.status = Control<QLineEdit>(dialog, pelmara_control::kStatus);
    notice.timer = dialog.findChild<QTimer*>("100");
    Control<QLineEdit>(dialog, pelmara_control::kLastRecord)->setText("5");
    Control<QPushButton>(dialog, pelmara_control::kStart)->click();
    while (dialog.Run().Busy() && dialog.Run().LinesWritten() < 1) dialog.OnTick();
    fs::remove("Arhive.csv");
    for (int tick = 0; tick < 20 && dialog.Run().Busy(); ++tick) dialog.OnTick();

    ASSERT_EQ(notice.texts.size(), 1u);
    EXPECT_EQ(notice.statuses.value(0), Q(text::kWriteStopped));
    EXPECT_EQ(notice.timerRunning, std::vector<bool>{false});  // no tick inside the box
}

TEST(PelmaraDlg, BrowseChecksTheChosenFileAndNeverDeletesIt) {
    TempWorkDir work;
    RecordingNotice notice;
    FakeSerialLine line;
    TestDlg dialog(line, &notice);
    auto* fileName = Control<QLineEdit>(dialog, pelmara_control::kFileName);
    auto* browse = Control<QPushButton>(dialog, pelmara_control::kBrowse);

    dialog.answer.clear();  // cancelled
    browse->click();
    EXPECT_EQ(dialog.askedPattern, "*.csv");
    EXPECT_EQ(fileName->text(), "Arhive.csv");

    WriteFileBytes("old.txt", {'k', 'e', 'e', 'p'});
    Control<QComboBox>(dialog, pelmara_control::kFileType)->setCurrentIndex(1);
    dialog.answer = QString::fromStdString((work.Path() / "old.txt").string());
    browse->click();
    EXPECT_EQ(dialog.askedPattern, "*.txt");
    EXPECT_EQ(fileName->text(), dialog.answer);
    EXPECT_EQ(FileText("old.txt"), "keep");  // replaced only by Start

    dialog.answer = QString::fromStdString((work.Path() / "missing" / "new.csv").string());
    browse->click();
    EXPECT_EQ(notice.texts, (std::vector<std::string>{text::kFileInUse}));
    EXPECT_EQ(fileName->text(), QString::fromStdString((work.Path() / "old.txt").string()));
}

TEST(PelmaraDlg, AboutBoxNamesTheProgramAndItsMaker) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), Q(text::kAboutTitle));
    QStringList labels;
    for (const QLabel* label : about.findChildren<QLabel*>()) labels << label->text();
    for (const char* line : {text::kAboutVersion, text::kAboutPurpose, kMakerName, kMakerWeb})
        EXPECT_TRUE(labels.contains(Q(line))) << line;
    EXPECT_TRUE(labels.contains(Q("Пакет klv7306, версия " KLV_TOOLS_VERSION)));
    auto* ok = about.findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), Q(text::kAboutOk));
}

}  // namespace
