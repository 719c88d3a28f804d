#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "dialogtexts.h"
#include "dlgsetcomport.h"
#include "fakeserialline.h"
#include "instrumentresponder.h"
#include "kro7306.h"
#include "qtestsupport.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
namespace text = dialog_text;
using namespace comport_control;

// The dialog in a working folder of its own on the scripted line, the
// instrument answering on COM1 and COM2 a port without its device; the ports
// folder links COM1 to a device and COM2 to nothing, for the lists' tips.
class PortDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(ports);
        WriteFileBytes(device, {});
        fs::create_symlink(device, ports / "COM1");
        fs::create_symlink(work.Path() / "no-such-device", ports / "COM2");
        line.missingPorts.insert("COM2");
        auto answer = InstrumentResponder(sim::Options{});
        line.responder = [this, answer](const FakeSerialLine::Bytes& request) {
            FakeSerialLine::Bytes reply = answer(request);
            if (!reply.empty()) ++repliesSent;
            return reply;
        };
    }
    QComboBox* Port(const QDialog& dialog) { return Control<QComboBox>(dialog, kPort); }
    QComboBox* Speed(const QDialog& dialog) { return Control<QComboBox>(dialog, kSpeed); }
    QString Status(const QDialog& dialog) { return Control<QLineEdit>(dialog, kStatus)->text(); }
    void Click(const QDialog& dialog, int button) { Control<QPushButton>(dialog, button)->click(); }
    std::pair<int, int> SavedChoice() {
        int port = -1, speed = -1;
        EXPECT_TRUE(CIniFile().ReadComFile(&port, &speed));
        return {port, speed};
    }

    TempWorkDir work;
    const fs::path ports = work.Path() / "ports";
    const fs::path device = work.Path() / "ttyKLV";
    ScopedEnv portsFolder{"KLV7306_PORTS_DIR", ports.c_str()};
    FakeSerialLine line;
    int repliesSent = 0;
    RecordingNotice notice;
    CIniFile iniFile;
};

TEST_F(PortDialogTest, WithoutComPortIniOpensOnCom1At9600AndWritesTheFile) {
    ASSERT_FALSE(fs::exists("ComPort.ini"));
    CDlgSetComPort dialog(iniFile, line, notice);

    EXPECT_EQ(dialog.windowTitle(), Q(text::kPortTitle));
    EXPECT_EQ(Port(dialog)->currentText(), "COM1");
    EXPECT_EQ(Port(dialog)->count(), 10);
    EXPECT_EQ(Port(dialog)->itemText(9), "COM10");
    EXPECT_FALSE(Port(dialog)->isEditable());
    EXPECT_EQ(Speed(dialog)->currentText(), "9600");
    EXPECT_EQ(Speed(dialog)->count(), 12);
    EXPECT_EQ(Speed(dialog)->itemText(11), "256000");
    EXPECT_FALSE(Speed(dialog)->isEditable());
    EXPECT_EQ(Status(dialog), "");
    EXPECT_EQ(Control<QPushButton>(dialog, kSave)->text(), Q(text::kSave));
    EXPECT_TRUE(Control<QPushButton>(dialog, kSave)->isDefault());
    EXPECT_EQ(Control<QPushButton>(dialog, kExit)->text(), Q(text::kExit));
    EXPECT_EQ(Control<QPushButton>(dialog, kTest)->text(), Q(text::kTest));
    EXPECT_EQ(Port(dialog)->accessibleName(), "ComPort");
    EXPECT_EQ(Speed(dialog)->accessibleName(), "BaudRate");
    EXPECT_EQ(ReadFileBytes("ComPort.ini").size(), 82u);
    EXPECT_EQ(SavedChoice(), std::make_pair(0, 4));
    EXPECT_TRUE(notice.texts.empty());
}

TEST_F(PortDialogTest, ListsShowTheDeviceBehindThePortName) {
    CDlgSetComPort dialog(iniFile, line, notice);
    const QString folder = QString::fromStdString(ports.string());

    EXPECT_TRUE(Port(dialog)->toolTip().contains(folder + "/COM1"));
    EXPECT_TRUE(Port(dialog)->toolTip().contains(QString::fromStdString(device.string())));
    EXPECT_EQ(Speed(dialog)->toolTip(), Port(dialog)->toolTip());

    Port(dialog)->setCurrentIndex(1);  // the link to nothing
    EXPECT_TRUE(Port(dialog)->toolTip().contains(Q(text::kDeviceMissing)));
    Port(dialog)->setCurrentIndex(4);  // no link: the fifth serial device
    EXPECT_TRUE(Port(dialog)->toolTip().startsWith("COM5"));
    EXPECT_TRUE(Port(dialog)->toolTip().contains("/dev/ttyS4"));
}

TEST_F(PortDialogTest, SaveWritesTheChoiceAndExitLeavesAnUnsavedOneOut) {
    {
        CDlgSetComPort dialog(iniFile, line, notice);
        dialog.open();
        Port(dialog)->setCurrentIndex(9);
        Speed(dialog)->setCurrentIndex(10);
        Click(dialog, kSave);
        EXPECT_EQ(Status(dialog), Q(text::kPortSaved));
        EXPECT_TRUE(dialog.isVisible());  // Save does not close
        EXPECT_EQ(SavedChoice(), std::make_pair(9, 10));

        Port(dialog)->setCurrentIndex(1);  // other choices, tried but not saved
        Speed(dialog)->setCurrentIndex(0);
        Click(dialog, kTest);
        Click(dialog, kExit);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(SavedChoice(), std::make_pair(9, 10));
    }
    CDlgSetComPort again(iniFile, line, notice);
    EXPECT_EQ(Port(again)->currentText(), "COM10");
    EXPECT_EQ(Speed(again)->currentText(), "115200");
}

TEST_F(PortDialogTest, TestOpensAndClosesThePort) {
    CDlgSetComPort dialog(iniFile, line, notice);
    Click(dialog, kTest);
    EXPECT_EQ(Status(dialog), Q(text::kPortFine));
    EXPECT_TRUE(notice.texts.empty());

    // Closed again: another owner can open it.
    EXPECT_NE(line.OpenByNumber(0, 4, notice), nullptr);
}

TEST_F(PortDialogTest, TestOnAMissingPortShowsThePortsNoticeThenTheFailure) {
    CDlgSetComPort dialog(iniFile, line, notice);
    Port(dialog)->setCurrentIndex(1);
    notice.texts.clear();
    Click(dialog, kTest);
    EXPECT_EQ(notice.texts, std::vector<std::string>{"Ошибка при обращении к COM2"});
    EXPECT_EQ(Status(dialog), Q(text::kPortFailed));
    EXPECT_EQ(SavedChoice(), std::make_pair(0, 4));  // a test saves nothing
}

TEST_F(PortDialogTest, TestWhileARunHoldsThePortFailsAndLeavesTheRunsConnectionWorking) {
    const auto held = line.OpenByNumber(0, 4, notice);
    ASSERT_NE(held, nullptr);

    CDlgSetComPort dialog(iniFile, line, notice);
    Click(dialog, kTest);
    EXPECT_EQ(notice.texts, std::vector<std::string>{"Ошибка при обращении к COM1"});
    EXPECT_EQ(Status(dialog), Q(text::kPortFailed));

    // The run still asks and is answered on its own line.
    std::uint8_t request[64] = {};
    const std::uint8_t length = Kro7306().RequestCurrentValues(request, 0xFFFF);
    EXPECT_EQ(held->Write(request, length), length);
    std::uint8_t reply[60] = {};
    EXPECT_GT(held->Read(reply, sizeof reply), 0u);
    EXPECT_EQ(repliesSent, 1);
}

TEST_F(PortDialogTest, SaveThatCannotWriteSaysWhyAndDoesNotClaimSuccess) {
    fs::create_directory("ComPort.ini");  // no file can take its place, not even for root
    CDlgSetComPort dialog(iniFile, line, notice);
    EXPECT_EQ(Port(dialog)->currentText(), "COM1");
    notice.texts.clear();
    Click(dialog, kSave);
    ASSERT_EQ(notice.texts.size(), 1u);
    EXPECT_EQ(notice.texts[0].rfind("ComPort.ini: ", 0), 0u) << notice.texts[0];
    EXPECT_EQ(Status(dialog), "");
}

}  // namespace
