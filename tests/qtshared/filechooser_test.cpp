#include "filechooser.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "testsupport.h"

namespace {

// Settings, documents and the per-user folder all inside a fresh folder.
class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("klv7306-test");
        QCoreApplication::setApplicationName("filechooser");
        QSettings().clear();
    }
    void TearDown() override {
        QSettings().clear();
        QStandardPaths::setTestModeEnabled(false);
    }

    TempWorkDir home_;
    ScopedEnv homeVariable_{"HOME", home_.Path().c_str()};
    ScopedEnv data_{"XDG_DATA_HOME", (home_.Path() / "data").c_str()};
};

TEST_F(FileChooserTest, OpensInTheWorkingFolderFromATerminalAndInDocumentsFromTheMenu) {
    EXPECT_EQ(file_chooser::StartFolder(), QDir::currentPath());

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString perUser = QString::fromUtf8((home_.Path() / "data/klv7306").c_str());
    ASSERT_TRUE(QDir().mkpath(perUser));
    ASSERT_TRUE(QDir::setCurrent(perUser));
    EXPECT_EQ(file_chooser::StartFolder(), documents);
}

TEST_F(FileChooserTest, OpensWhereAFileWasLastChosenWhileThatFolderIsThere) {
    const QString other = QString::fromUtf8((home_.Path() / "lab").c_str());
    ASSERT_TRUE(QDir().mkpath(other));
    file_chooser::Remember(other + "/day.kr");
    EXPECT_EQ(file_chooser::StartFolder(), other);

    ASSERT_TRUE(QDir(other).removeRecursively());
    EXPECT_EQ(file_chooser::StartFolder(), QDir::currentPath());
}

}  // namespace
