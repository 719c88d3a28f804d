#pragma once

class QCoreApplication;

// The programs speak Russian, so Qt's own texts (file dialogs, overwrite
// prompts, message box buttons) do too. Returns false when Qt's Russian
// translation is not installed; the programs then run with Qt's English.
bool InstallQtTranslations(QCoreApplication& app);
