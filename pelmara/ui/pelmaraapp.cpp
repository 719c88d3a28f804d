#include "pelmaraapp.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "pelmaradlg.h"
#include "pelmaratexts.h"

CPelmaraApp::CPelmaraApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromUtf8(pelmara_text::kTitle));
    setApplicationVersion(QStringLiteral(KLV_PELMARA_VERSION));
    setWindowIcon(QIcon(QStringLiteral(":/pelmara.svg")));
    // The program speaks Russian, so Qt's own buttons and file dialog do too.
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral("qtbase_ru"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
}

int CPelmaraApp::Run() {
    CPelmaraDlg dialog;
    dialog.exec();
    return 0;
}
