// The main frame's own commands: files, the archive reader, the manual, the
// About box, the run, the looks and the panes.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QToolBar>
#include <QUrl>

#include "aboutdlg.h"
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
#include "outputwnd.h"
#include "tarviktexts.h"
#include "tarvikview.h"
#include "utf8text.h"
#include "visualstyle.h"

namespace {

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

void CMainFrame::OpenDocumentFile(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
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
    const QString path = AskOpenFileName(Text(tarvik_text::kMeasurementPattern),
                                         Text(tarvik_text::kMeasurementSuffix));
    if (!path.isEmpty()) OpenMeasurements(path);
}

void CMainFrame::OpenMeasurements(const QString& path) {
    const FileResult result = session_->Engine().Open(LocalPath(path));
    if (!result.ok) {
        notice_.Show(result.message);
        return;
    }
    view_->OnFileOpened();
}

void CMainFrame::OnExport() {
    const QString path =
        AskSaveFileName(Text(tarvik_text::kExportPattern), Text(tarvik_text::kExportSuffix));
    if (path.isEmpty()) return;
    const FileResult result = session_->Engine().Export(LocalPath(path));
    if (!result.ok) notice_.Show(result.message);
}

void CMainFrame::OnReadArchive() {
    session_->Stop();  // as "Стоп" does it, with its message
    UpdateCommandState();
    // The reader sits beside this program, in the build's bin/ as installed.
    const QString reader = QDir(QCoreApplication::applicationDirPath())
                               .filePath(Text(tarvik_text::kArchiveReaderProgram));
    if (StartProgram(reader)) return;
    // The stop's line reaches the pane before this one takes its place.
    outputWnd_->OnDeliveryTick();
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
    session_->Reset();
}

void CMainFrame::OnCustomize() {
    CDlgCustomize dialog({toolBar_, messageDock_, propertiesDock_}, this);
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
    connect(&dialog, &CDlgPeriod::settingsSaved, this,
            [this](const AcquisitionSettings& settings) { session_->Settings() = settings; });
    RunModal(dialog);
}

void CMainFrame::OnYAxis() {
    CDlgGridY dialog(session_->Graph(), notice_, this);
    RunModal(dialog);
    view_->Relayout();  // however the dialog was closed
}

void CMainFrame::OnHumidityParameters() {
    // Saved values count at once, also while the dialog stays open.
    CDlgSetParametrRh dialog(session_->Settings(), notice_, this);
    connect(&dialog, &CDlgSetParametrRh::settingsSaved, this,
            [this](const AcquisitionSettings& settings) { session_->Settings() = settings; });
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
        return dialog;
    });
}

void CMainFrame::OnCurrentTemperature() {
    ToggleWindow<CDlgTValue>(currentTemperatureWindow_, [this] {
        return WithAlarms(new CDlgTValue(session_->LatestReadings(), this), false);
    });
}

void CMainFrame::OnCurrentDewPoint() {
    ToggleWindow<CDlgTdValue>(currentDewPointWindow_,
                              [this] { return new CDlgTdValue(session_->LatestReadings(), this); });
}

void CMainFrame::OnCurrentHumidity() {
    ToggleWindow<CDlgRhValue>(currentHumidityWindow_, [this] {
        return WithAlarms(new CDlgRhValue(session_->LatestReadings(), session_->Settings(), this),
                          true);
    });
}
