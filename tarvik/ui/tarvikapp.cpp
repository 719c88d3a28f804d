#include "tarvikapp.h"

#include <QIcon>

#include "inifile.h"
#include "mainfrm.h"
#include "qttranslations.h"
#include "tarviktexts.h"

CTarvikApp::CTarvikApp(int& argc, char** argv) : QApplication(argc, argv) {
    // Window layout and look are kept under the wizard-made organisation
    // name, in a group named after the program.
    setOrganizationName(QString::fromUtf8(tarvik_text::kSettingsOrganization));
    setApplicationName(QString::fromUtf8(tarvik_text::kTitle));
    setApplicationVersion(QStringLiteral("3.0"));
    setWindowIcon(QIcon(QStringLiteral(":/tarvik.svg")));
    InstallQtTranslations(*this);
    // Color.ini of the working directory; a missing file is created with the
    // default colours.
    CIniFile iniFile;
    program_.LoadColors(iniFile);
}

// The window (and with it the chart, which writes Color.ini) goes before the
// program-wide state it reads.
CTarvikApp::~CTarvikApp() {
    frame_.reset();
}

int CTarvikApp::Run() {
    frame_ = std::make_unique<CMainFrame>(program_);
    // A file named on the command line names the document and loads nothing.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) frame_->OpenDocumentFromCommandLine(arguments.at(1));
    frame_->show();
    return exec();
}
