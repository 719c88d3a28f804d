// Draws Pelmara's dialog for the manual, as it first opens.
#include "comport.h"
#include "pelmaradlg.h"
#include "picturesupport.h"

namespace {

bool DrawPelmara(const QString& folder, QString* error) {
    SilentNotice notice;
    CComPort ports;  // the picture opens no port
    CPelmaraDlg dialog(ports, &notice);
    return SaveWindowPicture(dialog, folder, "pelmara.png", error);
}

}  // namespace

int main(int argc, char** argv) {
    return RunPictureProgram(argc, argv, DrawPelmara);
}
