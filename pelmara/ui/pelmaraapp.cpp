#include "pelmaraapp.h"

#include <QIcon>
#include <QTimer>

#include "messageboxnotice.h"
#include "pelmaradlg.h"
#include "pelmaratexts.h"
#include "programsettings.h"
#include "qttranslations.h"

CPelmaraApp::CPelmaraApp(int& argc, char** argv) : QApplication(argc, argv) {
    // The last folder of the file dialog, in ~/.config/klv7306/Pelmara.conf.
    setOrganizationName(QString::fromUtf8(program_settings::kOrganization));
    setApplicationName(QString::fromUtf8(pelmara_text::kTitle));
    program_settings::TakeOverOldFile(applicationName());
    setDesktopFileName(QStringLiteral("org.klv7306.Pelmara"));
    setApplicationVersion(QStringLiteral(KLV_PELMARA_VERSION));
    setWindowIcon(QIcon(QStringLiteral(":/pelmara.svg")));
    InstallQtTranslations(*this);
}

int CPelmaraApp::Run(SerialLine& line, const std::string& folderProblem) {
    CPelmaraDlg dialog(line);
    if (!folderProblem.empty()) {
        QTimer::singleShot(0, &dialog, [&dialog, folderProblem] {
            MessageBoxNotice(&dialog, QString::fromUtf8(pelmara_text::kTitle))
                .Show(pelmara_text::kWorkFolderProblem + folderProblem);
        });
    }
    dialog.exec();
    return 0;
}
