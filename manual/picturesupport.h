#pragma once

#include <QString>

#include "notice.h"

class QTemporaryDir;
class QWidget;

// What the programs drawing the manual's pictures share.

// The pictures show no message boxes: nothing drawn should raise one.
class SilentNotice : public Notice {
public:
    void Show(const std::string&) override {}
};

// The windows read and write their settings, colours and journal: point
// HOME, the XDG folders, the ports folder and the current folder at home,
// a folder of the build's own, so nothing of the user's is touched.
bool EnterPictureSandbox(const QTemporaryDir& home);

// Shows window offscreen, lets it lay itself out and writes it as
// folder/name (PNG); false with the reason otherwise.
bool SaveWindowPicture(QWidget& window, const QString& folder, const char* name, QString* error);

// main() of a picture program: argv[1] is the folder for the pictures.
// draw makes them; the exit code is 0 when every one was written.
int RunPictureProgram(int argc, char** argv, bool (*draw)(const QString& folder, QString* error));
