#include "filechooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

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

// The dialog lists the kind of file being opened or saved, chosen, before
// all files.
TEST_F(FileChooserTest, OffersTheKindAskedForFirstThenAllFiles) {
    struct Case {
        QFileDialog::AcceptMode mode;
        const char* pattern;
        const char* kind;
    };
    const Case cases[] = {
        {QFileDialog::AcceptOpen, "*.kr", "Файлы Tarvik (*.kr)"},
        {QFileDialog::AcceptSave, "*.kr", "Файлы Tarvik (*.kr)"},
        {QFileDialog::AcceptSave, "*.csv", "Таблицы CSV (*.csv)"},
        {QFileDialog::AcceptSave, "*.txt", "Текстовые файлы (*.txt)"},
        {QFileDialog::AcceptSave, "*.png", "Рисунки PNG (*.png)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        QStringList offered;
        QString chosen;
        QTimer::singleShot(0, [&] {  // runs inside the dialog's own loop
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            offered = dialog->nameFilters();
            chosen = dialog->selectedNameFilter();
            dialog->reject();
        });
        const QString pattern = QString::fromUtf8(c.pattern);
        EXPECT_TRUE(file_chooser::Ask(nullptr, c.mode, pattern, pattern.mid(2)).isEmpty());
        EXPECT_EQ(offered,
                  (QStringList{QString::fromUtf8(c.kind), QStringLiteral("Все файлы (*)")}));
        EXPECT_EQ(chosen, QString::fromUtf8(c.kind));
    }
}

}  // namespace
