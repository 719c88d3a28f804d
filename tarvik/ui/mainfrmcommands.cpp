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
#include "dlgcustomize.h"
#include "dlgsavepreview.h"
#include "dlgsetchannel.h"
#include "mainfrm.h"
#include "measurementfile.h"
#include "spreadsheetexport.h"
#include "tarviktexts.h"
#include "tarvikview.h"
#include "visualstyle.h"

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString AskFileName(QWidget* parent, QFileDialog::AcceptMode mode, const QString& pattern,
                    const QString& suffix) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // Open takes an existing file; save asks before it replaces one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(pattern);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

int CMainFrame::RunModal(QDialog& dialog) {
    return dialog.exec();
}

QString CMainFrame::AskSaveFileName(const QString& pattern, const QString& suffix) {
    return AskFileName(this, QFileDialog::AcceptSave, pattern, suffix);
}

QString CMainFrame::AskOpenFileName(const QString& pattern, const QString& suffix) {
    return AskFileName(this, QFileDialog::AcceptOpen, pattern, suffix);
}

void CMainFrame::StartProgram(const QString& program) {
    // No arguments; the working directory is inherited, so the reader finds
    // the same ComPort.ini. A failure is not reported.
    QProcess::startDetached(program, {});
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
    const QString path = AskSaveFileName(Text(tarvik_text::kMeasurementPattern),
                                         Text(tarvik_text::kMeasurementSuffix));
    if (path.isEmpty()) return;
    std::uint32_t mask = 0;
    CDlgSavePreview preview(this);
    preview.SetMasks(program_.enabledMask, mask);
    // Closing the channel choice without OK cancels the save: nothing is
    // written and an existing file stays as it was.
    if (RunModal(preview) != QDialog::Accepted) return;
    const FileResult result = measurement_file::Save(LocalPath(path), session_->Doc(), mask);
    if (!result.ok) notice_.Show(result.message);
}

void CMainFrame::OnFileOpen() {
    const QString path = AskOpenFileName(Text(tarvik_text::kMeasurementPattern),
                                         Text(tarvik_text::kMeasurementSuffix));
    if (path.isEmpty()) return;
    const FileResult result =
        measurement_file::Open(LocalPath(path), session_->Doc(), session_->Time());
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
    const FileResult result = spreadsheet_export::Export(LocalPath(path), session_->Doc());
    if (!result.ok) notice_.Show(result.message);
}

void CMainFrame::OnReadArchive() {
    session_->Stop();  // as "Стоп" does it, with its message
    UpdateCommandState();
    StartProgram(QDir(QCoreApplication::applicationDirPath())
                     .filePath(Text(tarvik_text::kArchiveReaderProgram)));
}

QString CMainFrame::ExistingManual() const {
    const QString name = Text(tarvik_text::kManualFile);
    for (const QDir& folder : {QDir::current(), QDir(QCoreApplication::applicationDirPath())}) {
        const QFileInfo manual(folder.filePath(name));
        if (manual.isFile()) return manual.absoluteFilePath();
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

// The places of the settings dialogs and the modeless windows.
void CMainFrame::OnPortSettings() {}
void CMainFrame::OnPollingPeriod() {}
void CMainFrame::OnYAxis() {}
void CMainFrame::OnHumidityParameters() {}
void CMainFrame::OnChannelSetup() {
    // The command toggles the one modeless dialog; its edits redraw the chart.
    if (IsShown(channelSetupWindow_)) {
        channelSetupWindow_->close();
        return;
    }
    if (channelSetupWindow_.isNull()) {
        auto* dialog = new CDlgSetChannel(program_, this);
        connect(dialog, &CDlgSetChannel::channelsChanged, view_, &CTarvikView::Relayout);
        connect(dialog, &CDlgSetChannel::closed, this, &CMainFrame::UpdateCommandState);
        channelSetupWindow_ = dialog;
    }
    channelSetupWindow_->show();
    UpdateCommandState();
}
void CMainFrame::OnCurrentTemperature() {}
void CMainFrame::OnCurrentHumidity() {}
