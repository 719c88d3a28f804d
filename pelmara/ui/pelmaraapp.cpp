#include "pelmaraapp.h"

#include <QIcon>

#include "pelmaradlg.h"
#include "pelmaratexts.h"
#include "qttranslations.h"

CPelmaraApp::CPelmaraApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromUtf8(pelmara_text::kTitle));
    setApplicationVersion(QStringLiteral(KLV_PELMARA_VERSION));
    setWindowIcon(QIcon(QStringLiteral(":/pelmara.svg")));
    InstallQtTranslations(*this);
}

int CPelmaraApp::Run() {
    CPelmaraDlg dialog;
    dialog.exec();
    return 0;
}
