#include "filechooser.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "startoptions.h"

namespace {

constexpr const char* kLastFolderKey = "Files/LastFolder";

// The kinds of file the programs open and write, by their pattern.
struct FileKind {
    const char* pattern;
    const char* name;
};
constexpr FileKind kKinds[] = {
    {"*.kr", "Файлы Tarvik"},
    {"*.csv", "Таблицы CSV"},
    {"*.txt", "Текстовые файлы"},
    {"*.png", "Рисунки PNG"},
};
constexpr const char* kOtherKind = "Файлы";
constexpr const char* kAllFiles = "Все файлы (*)";

}  // namespace

namespace file_chooser {

QString StartFolder() {
    const QString last = QSettings().value(kLastFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString perUser = QDir(QString::fromStdString(PerUserWorkFolder())).canonicalPath();
    if (!perUser.isEmpty() && QDir::current().canonicalPath() == perUser) {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    }
    return QDir::currentPath();
}

void Remember(const QString& chosenFile) {
    QSettings().setValue(kLastFolderKey, QFileInfo(chosenFile).absolutePath());
}

QStringList NameFilters(const QString& pattern) {
    QString name = QString::fromUtf8(kOtherKind);
    for (const FileKind& kind : kKinds)
        if (pattern == QLatin1String(kind.pattern)) name = QString::fromUtf8(kind.name);
    return {name + QStringLiteral(" (") + pattern + QLatin1Char(')'), QString::fromUtf8(kAllFiles)};
}

QString Ask(QWidget* parent, QFileDialog::AcceptMode mode, const QString& pattern,
            const QString& suffix) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setDirectory(StartFolder());
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilters(NameFilters(pattern));
    dialog.selectFile(pattern);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    Remember(chosen);
    return chosen;
}

}  // namespace file_chooser
