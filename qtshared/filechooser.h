#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

// The file dialogs of both window programs. They open in the folder a file
// was last chosen in (kept in the program's settings); the first time, in
// the user's documents folder when the program works in its per-user folder
// (started from the menu), else in the working folder.
namespace file_chooser {

// Save asks before it replaces a file; open takes an existing file only.
// pattern ("*.kr") is the name offered and, named, the first filter (see
// NameFilters); suffix is added to a name typed without one. Empty when the
// user cancels.
QString Ask(QWidget* parent, QFileDialog::AcceptMode mode, const QString& pattern,
            const QString& suffix);

// The dialog's filters for pattern: the kind of file it stands for
// ("Файлы Tarvik (*.kr)"), then "Все файлы (*)".
QStringList NameFilters(const QString& pattern);

// Where the next dialog opens.
QString StartFolder();
// Notes the folder of a chosen file for the next dialog.
void Remember(const QString& chosenFile);

}  // namespace file_chooser
