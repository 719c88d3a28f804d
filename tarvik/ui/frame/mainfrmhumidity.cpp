// The main frame as a psychrometer's and a calibrated thermometer's window:
// the current dew points, the plain UTF-8 CSV, and the calibration
// corrections read at start and edited in their dialog.
#include <QAction>
#include <QFile>

#include "atomicfile.h"
#include "commandtable.h"
#include "correctionsfile.h"
#include "dlgcorrections.h"
#include "mainfrm.h"
#include "outputwnd.h"
#include "propertieswnd.h"
#include "tarviktexts.h"
#include "utf8csv.h"
#include "utf8text.h"

using namespace tarvik_command;

namespace {

// Pane lines (ours).
constexpr const char* kCorrectedChannels = " Поправки по калибровке: каналы ";
constexpr const char* kNoCorrections = " Поправки по калибровке сняты";
constexpr const char* kCorrectionsNotRead = " Поправки не прочитаны: ";

}  // namespace

void CMainFrame::AttachPsychrometer() {
    propertiesWnd_->AttachPsychrometer(
        session_->Settings(), session_->Graph(),
        [this](ShownQuantity quantity) { Command(ModeCommand(quantity))->trigger(); });
}

void CMainFrame::LoadCorrections() {
    ChannelCorrections& corrections = session_->Engine().Corrections();
    const FileResult read =
        corrections_file::Read(corrections_file::kCorrectionsFile, true, corrections);
    if (!read.ok) {
        // A mistyped certificate must not pass unnoticed, nor stop the program.
        program_.Post(kCorrectionsNotRead + read.message, ProgramState::Severity::Error);
    } else if (!corrections.Empty()) {
        program_.Post(kCorrectedChannels + ChannelNumbersText(corrections.CorrectedMask()),
                      ProgramState::Severity::Info);
    } else {
        return;
    }
    outputWnd_->OnDeliveryTick();
}

void CMainFrame::OnExportUtf8() {
    const QString path =
        AskSaveFileName(Text(tarvik_text::kExportPattern), Text(tarvik_text::kExportSuffix));
    if (path.isEmpty()) return;
    // The channels shown, each with its humidity and dew point: the window
    // always has a wet channel.
    const FileResult result =
        utf8_csv::Export(QFile::encodeName(path).toStdString(), session_->Doc(),
                         {static_cast<std::uint32_t>(program_.enabledMask), true});
    if (!result.ok) notice_.Show(result.message);
}

void CMainFrame::OnChannelCorrections() {
    CDlgCorrections dialog(
        session_->Engine().Corrections(),
        [this](const ChannelCorrections& corrections) {
            const std::string text = corrections_file::Format(corrections);
            const FileResult written =
                ReplaceFileAtomically(corrections_file::kCorrectionsFile, text.data(), text.size());
            if (!written.ok) return written;
            session_->Engine().Corrections() = corrections;
            program_.Post(corrections.Empty() ? std::string(kNoCorrections)
                                              : kCorrectedChannels +
                                                    ChannelNumbersText(corrections.CorrectedMask()),
                          ProgramState::Severity::Info);
            outputWnd_->OnDeliveryTick();
            return written;
        },
        [this](const QString& question) {
            return AskQuestion(question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        },
        notice_, this);
    RunModal(dialog);
}
