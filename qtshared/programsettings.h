#pragma once

#include <QSettings>
#include <QString>

// Where Tarvik and Pelmara keep Qt's settings (window layout, look, the
// last folder of the file dialogs, Tarvik's measuring settings): one folder
// for the package, ~/.config/klv7306/<program>.conf ($XDG_CONFIG_HOME).
namespace program_settings {

inline constexpr const char* kOrganization = "klv7306";
// The folder earlier versions used: the organisation name a wizard gave
// the original programs.
inline constexpr const char* kOldOrganization =
    "Локальные приложения, созданные с помощью мастера приложений";

// The settings of program ("Tarvik", "Pelmara").
QSettings Of(const QString& program);

// At the first start with the new folder, takes over what an earlier version
// kept in the old one; its file is read, never changed. Nothing when the
// program's file exists in the new folder already, or none in the old.
// Returns whether anything was taken over.
bool TakeOverOldFile(const QString& program);

}  // namespace program_settings
