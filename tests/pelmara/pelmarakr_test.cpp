// Pelmara's measurement file for Tarvik: «Сохранить также файл .kr» and
// «Открыть в Tarvik», through the real dialog on the scripted line.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include "archivehelpers.h"
#include "clock.h"
#include "fakeserialline.h"
#include "instrumentresponder.h"
#include "measurementfile.h"
#include "pelmaradlg.h"
#include "qtestsupport.h"
#include "tarvikdoc.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmara_control;

// The dialog with the program start recorded instead of done.
class StartRecordingDlg : public CPelmaraDlg {
public:
    StartRecordingDlg(SerialLine& line, Notice* notice) : CPelmaraDlg(line, notice) {}
    bool startWorks = true;
    QString program;
    QStringList arguments;

protected:
    bool StartProgram(const QString& started, const QStringList& given) override {
        program = started;
        arguments = given;
        return startWorks;
    }
};

class PelmaraKrTest : public ::testing::Test {
protected:
    PelmaraKrTest() {
        options.archive = OneRecordPerStamp(6);
        // The check box is remembered: in a settings folder of the test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((work.Path() / "config").string()));
        line.responder = InstrumentResponder(options);
    }
    ~PelmaraKrTest() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, defaultConfig);
    }
    // Reads records 0..5, six groups a second apart, to the end.
    void Read(StartRecordingDlg& dialog) {
        Control<QLineEdit>(dialog, kLastRecord)->setText("5");
        Control<QPushButton>(dialog, kStart)->click();
        for (int tick = 0; tick < 30 && dialog.Run().Busy(); ++tick) dialog.OnTick();
        ASSERT_FALSE(dialog.Run().Busy());
    }
    static int SamplesIn(const char* file) {
        CTarvikDoc doc;
        FakeClock clock;
        return measurement_file::Open(file, doc, clock).ok ? doc.SampleCount() : -1;
    }

    const QString defaultConfig =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    TempWorkDir work;
    sim::Options options;
    FakeSerialLine line;
    RecordingNotice notice;
};

TEST_F(PelmaraKrTest, TheCheckBoxWritesTheFileBesideTheOutputAndIsRemembered) {
    {
        StartRecordingDlg dialog(line, &notice);
        auto* save = Control<QCheckBox>(dialog, kSaveKrFile);
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->text(), Q(pelmara_text::kSaveKrFile));
        EXPECT_FALSE(save->isChecked());  // off on a first start
        EXPECT_FALSE(Control<QPushButton>(dialog, kOpenInTarvik)->isEnabled());
        save->setChecked(true);
        Read(dialog);
        EXPECT_EQ(SamplesIn("Arhive.kr"), 6);
        EXPECT_EQ(Control<QLineEdit>(dialog, kStatus)->text(),
                  Q(pelmara_text::kFinished) + Q("; файл Arhive.kr записан, отсчётов: 6"));
        EXPECT_TRUE(Control<QPushButton>(dialog, kOpenInTarvik)->isEnabled());
    }
    StartRecordingDlg again(line, &notice);
    EXPECT_TRUE(Control<QCheckBox>(again, kSaveKrFile)->isChecked());
    EXPECT_TRUE(notice.texts.empty());
}

TEST_F(PelmaraKrTest, OpenInTarvikWritesTheFileIfNeededAndStartsTarvikWithIt) {
    StartRecordingDlg dialog(line, &notice);
    Read(dialog);
    EXPECT_FALSE(fs::exists("Arhive.kr")) << "the check box is off";
    EXPECT_EQ(Control<QLineEdit>(dialog, kStatus)->text(), Q(pelmara_text::kFinished));

    Control<QPushButton>(dialog, kOpenInTarvik)->click();
    EXPECT_EQ(SamplesIn("Arhive.kr"), 6);
    EXPECT_TRUE(dialog.program.endsWith("/tarvik")) << dialog.program.toStdString();
    EXPECT_EQ(dialog.arguments,
              QStringList({"--open", QString::fromStdString((work.Path() / "Arhive.kr").string())}));

    dialog.startWorks = false;
    Control<QPushButton>(dialog, kOpenInTarvik)->click();
    EXPECT_EQ(Control<QLineEdit>(dialog, kStatus)->text(),
              Q(pelmara_text::kTarvikNotStarted) + dialog.program);
}

TEST_F(PelmaraKrTest, AReadingThatWroteNoGroupLeavesOpenInTarvikOff) {
    options.silent = true;  // no reply: the run ends on the link
    line.responder = InstrumentResponder(options);
    StartRecordingDlg dialog(line, &notice);
    Read(dialog);
    EXPECT_EQ(dialog.Run().LinesWritten(), 0);
    EXPECT_FALSE(Control<QPushButton>(dialog, kOpenInTarvik)->isEnabled());
}

}  // namespace
