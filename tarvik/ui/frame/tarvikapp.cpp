#include "tarvikapp.h"

#include <QFileInfo>
#include <QIcon>
#include <QSessionManager>
#include <QTimer>

#include "inifile.h"
#include "mainfrm.h"
#include "maker.h"
#include "programsettings.h"
#include "qttranslations.h"
#include "tarviktexts.h"

CTarvikApp::CTarvikApp(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt's settings (window layout, look, measuring settings, the file
    // dialogs' last folder) go to ~/.config/klv7306/Tarvik.conf.
    setOrganizationName(QString::fromUtf8(program_settings::kOrganization));
    setApplicationName(QString::fromUtf8(tarvik_text::kTitle));
    setApplicationVersion(QStringLiteral(KLV_TARVIK_VERSION));
    setDesktopFileName(QStringLiteral("org.klv7306.Tarvik"));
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

int CTarvikApp::Run(SerialLine& line, const QString& openFile, const std::string& folderProblem) {
    frame_ = std::make_unique<CMainFrame>(program_, line);
    // A file named on the command line names the document and loads nothing.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) frame_->OpenDocumentFromCommandLine(arguments.at(1));
    frame_->show();
    if (!folderProblem.empty())
        program_.Post(tarvik_text::kWorkFolderProblem + folderProblem,
                      ProgramState::Severity::Error);
    // A file the desktop hands over is loaded before unsaved measurements are
    // offered: a restore may then replace it, which loses nothing, as the
    // file stays on the disk.
    if (!openFile.isEmpty())
        QTimer::singleShot(0, frame_.get(), [this, openFile] {
            frame_->OpenMeasurements(openFile);
            frame_->SetDocumentName(QFileInfo(openFile).fileName());
        });
    // Measurements an earlier program left unsaved are offered once the
    // window is up.
    QTimer::singleShot(0, frame_.get(), &CMainFrame::OfferUnfinishedJournals);
    // The desktop session ending asks about unsaved samples as closing does;
    // an answer that keeps the program cancels the logout.
    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!manager.allowsInteraction()) return;
        const bool agreed = frame_->AgreeToClose();
        manager.release();
        if (!agreed) manager.cancel();
    });
    return exec();
}
