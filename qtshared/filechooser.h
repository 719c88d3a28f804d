#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

// The file dialogs of both window programs. They open in the folder a file
// was last chosen in (kept in the program's settings); the first time, in
// the user's documents folder when the program works in its per-user folder
// (started from the menu), else in the working folder.
namespace file_chooser {

// Save asks before it replaces a file; open takes an existing file only.
// pattern ("*.kr") is the filter and the name offered; suffix is added to a
// name typed without one. Empty when the user cancels.
QString Ask(QWidget* parent, QFileDialog::AcceptMode mode, const QString& pattern,
            const QString& suffix);

// Where the next dialog opens.
QString StartFolder();
// Notes the folder of a chosen file for the next dialog.
void Remember(const QString& chosenFile);

}  // namespace file_chooser
