// The main frame's own commands: files, the archive reader, the manual, the
// About box, the run, the looks and the panes.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QToolBar>

#include "aboutdlg.h"
#include "chartcursors.h"
#include "commandtable.h"
#include "dlgcurrentvalues.h"
#include "dlgcustomize.h"
#include "dlggridy.h"
#include "dlgperiod.h"
#include "dlgsavepreview.h"
#include "dlgsetchannel.h"
#include "dlgsetcomport.h"
#include "dlgsetparametrrh.h"
#include "filechooser.h"
#include "mainfrm.h"
#include "tarviktexts.h"
#include "tarvikview.h"
#include "utf8text.h"
#include "visualstyle.h"

namespace {

// The processes that open documents for the user (see ~CMainFrame).
constexpr const char* kDocumentOpener = "documentOpener";

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

int CMainFrame::RunModal(QDialog& dialog) {
    return dialog.exec();
}

QString CMainFrame::AskSaveFileName(const QString& pattern, const QString& suffix) {
    return file_chooser::Ask(this, QFileDialog::AcceptSave, pattern, suffix);
}

QString CMainFrame::AskOpenFileName(const QString& pattern, const QString& suffix) {
    return file_chooser::Ask(this, QFileDialog::AcceptOpen, pattern, suffix);
}

bool CMainFrame::StartProgram(const QString& program) {
    // No arguments; the working directory is inherited, so the reader finds
    // the same ComPort.ini.
    return QProcess::startDetached(program, {});
}

void CMainFrame::ReleaseDocumentOpeners() {
    // A generic desktop's xdg-open waits for the viewer it started; the
    // viewer outlives this window, so its opener is let go, not killed.
    for (QProcess* opener : findChildren<QProcess*>(QString::fromLatin1(kDocumentOpener),
                                                    Qt::FindDirectChildrenOnly)) {
        opener->disconnect();
        opener->setParent(nullptr);
    }
}

void CMainFrame::OpenDocumentFile(const QString& path) {
    // The desktop's opener, watched: a missing xdg-open, or one that finds
    // no program for the file, is said in the message pane, not only on a
    // terminal nobody reads.
    auto* opener = new QProcess(this);
    opener->setObjectName(QString::fromLatin1(kDocumentOpener));
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    const auto failed = [this, path] {
        program_.Post(tarvik_text::kManualNotShown + LocalPath(path),
                      ProgramState::Severity::Error);
    };
    connect(opener, &QProcess::errorOccurred, this, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        failed();
        opener->deleteLater();
    });
    connect(opener, &QProcess::finished, this,
            [opener, failed](int exitCode, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit || exitCode != 0) failed();
                opener->deleteLater();
            });
    opener->start(QStringLiteral("xdg-open"), {path});
}

void CMainFrame::OpenDocumentFromCommandLine(const QString& path) {
    const QFileInfo file(path);
    if (file.exists()) SetDocumentName(file.fileName());
}

void CMainFrame::OnFileNew() {
    // A new document for the single document; the stored samples stay.
    SetDocumentName(Text(tarvik_text::kDefaultDocName));
}

void CMainFrame::OnFileSave() {
    SaveMeasurements();
}

bool CMainFrame::SaveMeasurements() {
    const QString path = AskSaveFileName(Text(tarvik_text::kMeasurementPattern),
                                         Text(tarvik_text::kMeasurementSuffix));
    if (path.isEmpty()) return false;
    std::uint32_t mask = 0;
    CDlgSavePreview preview(this);
    preview.SetMasks(program_.enabledMask, mask);
    // Closing the channel choice without OK cancels the save: nothing is
    // written and an existing file stays as it was.
    if (RunModal(preview) != QDialog::Accepted) return false;
    const FileResult result = session_->Engine().Save(LocalPath(path), mask);
    if (!result.ok) notice_.Show(result.message);
    return result.ok;
}

void CMainFrame::OnFileOpen() {
    // A run would store its live samples after the file's, mixing two
    // measurements: it stops once the user goes on, before a save, so the
    // save holds every sample the run took.
    const char* question =
        session_->Running() ? tarvik_text::kSaveBeforeOpenStopping : tarvik_text::kSaveBeforeOpen;
    if (!AgreeToReplace(question, [this] { StopRun(); })) return;
    const QString path = AskOpenFileName(Text(tarvik_text::kMeasurementPattern),
                                         Text(tarvik_text::kMeasurementSuffix));
    if (!path.isEmpty()) OpenMeasurements(path);
}

void CMainFrame::StopRun() {
    session_->Stop();
    UpdateCommandState();
}

void CMainFrame::OpenMeasurements(const QString& path) {
    StopRun();  // also for a file handed over while a run goes on
    std::uint32_t storedMask = 0;
    const FileResult result = session_->Engine().Open(LocalPath(path), &storedMask);
    if (!result.ok) {
        notice_.Show(result.message);
        return;
    }
    cursors_->SetOn(false);  // they stood on the samples of the store before
    ShowChannelsOfFile(storedMask);
    view_->OnFileOpened();
}

void CMainFrame::ShowChannelsOfFile(std::uint32_t storedMask) {
    const auto stored = static_cast<std::int32_t>(storedMask);
    if (stored == 0 || (program_.enabledMask & stored) != 0) return;
    std::string channels;
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        if (!(stored & (1 << k))) continue;
        if (!channels.empty()) channels += ", ";
        channels += tarvik_text::kChannelPrefix + std::to_string(k + 1);
    }
    program_.enabledMask |= stored;
    // The pane and the channel setup dialog take the mask up on their ticks.
    program_.settingsChanged = true;
    program_.paneEdited = true;
    program_.Post(tarvik_text::kFileChannelsShown + channels, ProgramState::Severity::Info);
    KeepSettings();
}

void CMainFrame::OnExport() {
    const QString path =
        AskSaveFileName(Text(tarvik_text::kExportPattern), Text(tarvik_text::kExportSuffix));
    if (path.isEmpty()) return;
    const FileResult result = session_->Engine().Export(LocalPath(path));
    if (!result.ok) notice_.Show(result.message);
}

void CMainFrame::OnReadArchive() {
    StopRun();
    // The reader sits beside this program, in the build's bin/ as installed.
    const QString reader = QDir(QCoreApplication::applicationDirPath())
                               .filePath(Text(tarvik_text::kArchiveReaderProgram));
    if (StartProgram(reader)) return;
    program_.Post(tarvik_text::kArchiveReaderNotStarted + LocalPath(reader),
                  ProgramState::Severity::Error);
}

QString CMainFrame::ExistingManual() const {
    // The working folder's own first; then where the package installs it
    // (share/doc/klv7306 beside bin/, which the build tree copies); then
    // beside the program.
    const QString name = Text(tarvik_text::kManualFile);
    const QDir programs(QCoreApplication::applicationDirPath());
    for (const QString& manual : {QDir::current().filePath(name),
                                  programs.filePath(QStringLiteral("../share/doc/klv7306/") + name),
                                  programs.filePath(name)}) {
        const QFileInfo file(manual);
        if (file.isFile()) return file.canonicalFilePath();
    }
    return {};
}

void CMainFrame::OnManual() {
    const QString manual = ExistingManual();
    if (!manual.isEmpty()) OpenDocumentFile(manual);
}

void CMainFrame::OnAbout() {
    CAboutDlg about(this);
    RunModal(about);
}

void CMainFrame::OnStartStop() {
    session_->StartStop();
}

void CMainFrame::OnReset() {
    if (AgreeToReplace(tarvik_text::kSaveBeforeReset)) session_->Reset();
}

void CMainFrame::OnCustomize() {
    CDlgCustomize dialog({toolBar_, messageDock_, propertiesDock_, statisticsDock_}, this);
    RunModal(dialog);
}

void CMainFrame::OnLook(int number) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    look_ = number;
    visual_style::Apply(look_);
    StoreLook();
    QApplication::restoreOverrideCursor();
}

void CMainFrame::OnFocusPane(int step) {
    QList<QWidget*> panes{view_};
    for (QDockWidget* dock : {messageDock_, propertiesDock_})
        if (!dock->isHidden()) panes << (dock->widget() != nullptr ? dock->widget() : dock);
    qsizetype current = 0;
    for (qsizetype i = 0; i < panes.size(); ++i)
        if (panes[i]->isAncestorOf(focusWidget()) || panes[i] == focusWidget()) current = i;
    const qsizetype next = (current + step + panes.size()) % panes.size();
    panes[next]->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnPortSettings() {
    // "Тест" opens a line of the dialog's own, so a run going on keeps its
    // connection.
    CDlgSetComPort dialog(session_->IniFile(), line_, notice_, this);
    RunModal(dialog);
}

void CMainFrame::OnPollingPeriod() {
    CDlgPeriod dialog(session_->Settings(), notice_, this);
    connect(&dialog, &CDlgPeriod::settingsSaved, this, [this](const AcquisitionSettings& settings) {
        session_->Settings() = settings;
        KeepSettings();
    });
    RunModal(dialog);
}

void CMainFrame::OnYAxis() {
    CDlgGridY dialog(session_->Graph(), notice_, this);
    RunModal(dialog);
    view_->Relayout();  // however the dialog was closed
    KeepSettings();
}

void CMainFrame::OnHumidityParameters() {
    // Saved values count at once, also while the dialog stays open.
    CDlgSetParametrRh dialog(session_->Settings(), notice_, this);
    connect(&dialog, &CDlgSetParametrRh::settingsSaved, this,
            [this](const AcquisitionSettings& settings) {
                session_->Settings() = settings;
                session_->Engine().RecordHumidity();  // a restore computes with them
                KeepSettings();
            });
    RunModal(dialog);
}

template <typename Window, typename Make>
void CMainFrame::ToggleWindow(QPointer<QWidget>& window, Make make) {
    // Each of these commands shows or closes one modeless window, made on
    // first use; the command is checked while the window is shown.
    if (IsShown(window)) {
        window->close();
        return;
    }
    if (window.isNull()) {
        Window* made = make();
        connect(made, &Window::closed, this, &CMainFrame::UpdateCommandState);
        window = made;
    }
    window->show();
    UpdateCommandState();
}

void CMainFrame::OnChannelSetup() {
    ToggleWindow<CDlgSetChannel>(channelSetupWindow_, [this] {
        auto* dialog = new CDlgSetChannel(program_, this);
        connect(dialog, &CDlgSetChannel::channelsChanged, view_, &CTarvikView::Relayout);
        connect(dialog, &CDlgSetChannel::channelsChanged, this, &CMainFrame::KeepSettings);
        return dialog;
    });
}

void CMainFrame::OnCurrentTemperature() {
    ToggleWindow<CDlgTValue>(currentTemperatureWindow_, [this] {
        return WithAlarms(new CDlgTValue(session_->Engine().LatestView(), this), false);
    });
}

void CMainFrame::OnCurrentDewPoint() {
    ToggleWindow<CDlgTdValue>(currentDewPointWindow_, [this] {
        return new CDlgTdValue(session_->Engine().LatestView(), session_->Settings(), this);
    });
}

void CMainFrame::OnCurrentHumidity() {
    ToggleWindow<CDlgRhValue>(currentHumidityWindow_, [this] {
        return WithAlarms(
            new CDlgRhValue(session_->Engine().LatestView(), session_->Settings(), this), true);
    });
}
