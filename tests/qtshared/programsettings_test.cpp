// The programs' settings folder, and the one-time takeover of the file an
// earlier version kept in the wizard-named folder (Pelmara's here; Tarvik's
// through its window in the frame tests).
#include "programsettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include "testsupport.h"

namespace {

// The settings of this test in a folder of its own; the other tests get
// Qt's own folder back.
class ProgramSettingsTest : public ::testing::Test {
protected:
    ProgramSettingsTest() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(config.Path().string()));
    }
    ~ProgramSettingsTest() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    TempWorkDir config;
};

TEST_F(ProgramSettingsTest, PelmarasOldFileIsTakenOverOnceAndLeftAsItWas) {
    const QString expected = QString::fromStdString((config.Path() / "klv7306").string());
    EXPECT_EQ(program_settings::Of("Pelmara").fileName(), expected + "/Pelmara.conf");
    EXPECT_FALSE(program_settings::TakeOverOldFile("Pelmara"));  // none to take

    QSettings old(program_settings::kOldOrganization, "Pelmara");
    old.setValue("Files/LastFolder", "/srv/archive");
    old.sync();
    const QByteArray oldBytes = [&] {
        QFile file(old.fileName());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();

    EXPECT_TRUE(program_settings::TakeOverOldFile("Pelmara"));
    EXPECT_EQ(program_settings::Of("Pelmara").value("Files/LastFolder"), "/srv/archive");
    program_settings::Of("Pelmara").setValue("Files/LastFolder", "/home");
    EXPECT_FALSE(program_settings::TakeOverOldFile("Pelmara"));
    EXPECT_EQ(program_settings::Of("Pelmara").value("Files/LastFolder"), "/home");
    QFile file(old.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), oldBytes);
}

}  // namespace
