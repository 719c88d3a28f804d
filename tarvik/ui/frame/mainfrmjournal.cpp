// The main frame and the capture journal: restoring what an earlier program
// left at start, and the question about unsaved samples before closing,
// opening a file or a reset.
#include <cstdio>

#include "journalrestore.h"
#include "mainfrm.h"
#include "tarviktexts.h"
#include "tarvikview.h"
#include "windowalarms.h"

QMessageBox::StandardButton CMainFrame::AskQuestion(const QString& question,
                                                    QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(tarvik_text::kTitle), question,
                    buttons, this);
    box.setDefaultButton(QMessageBox::Yes);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void CMainFrame::OfferUnfinishedJournals() {
    std::vector<std::string> notes;
    std::vector<UnfinishedJournal> unfinished = FindUnfinishedJournals(journalFolder_, &notes);
    for (const std::string& note : notes) program_.Post(note, ProgramState::Severity::Warning);
    for (UnfinishedJournal& found : unfinished) {
        const QString question = QString::fromStdString(RestoreQuestion(found.Summary()));
        if (AskQuestion(question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
            MeasuringSession::Discard(found);
            continue;
        }
        std::string error;
        const HumidityParameters inForce = session_->Settings();
        // Shown before the journal goes: its warnings lie beside it.
        const auto show = [&](const journal_format::Summary& restored) {
            program_.Post(RestoredLine(restored), ProgramState::Severity::Info);
            if (session_->Settings() != inForce) {
                // The restored session brought its own humidity parameters.
                const HumidityParameters& humidity = session_->Settings();
                char line[256];
                std::snprintf(line, sizeof line, tarvik_text::kHumidityRestored,
                              humidity.wetChannel + 1, static_cast<double>(humidity.coefficient),
                              static_cast<double>(humidity.pressure));
                program_.Post(line, ProgramState::Severity::Info);
            }
            KeepSettings();
            alarms_->ShowRestored(found.Path());  // its warnings, as they were
            view_->OnFileOpened();
        };
        // A failed one stays for another try; the rest stay for the next start.
        if (!session_->Engine().Adopt(found, &error, show))
            program_.Post(error, ProgramState::Severity::Error);
        return;
    }
}

bool CMainFrame::AgreeToClose() {
    if (closeAgreed_ || !session_->Journal().HasUnsavedSamples()) return true;
    closeAgreed_ = AgreeToReplace(tarvik_text::kSaveBeforeExit);
    return closeAgreed_;
}

bool CMainFrame::AgreeToReplace(const char* question, const std::function<void()>& onAgreed) {
    if (!session_->Journal().HasUnsavedSamples()) {
        if (onAgreed) onAgreed();
        return true;
    }
    const QMessageBox::StandardButton answer = AskQuestion(
        QString::fromUtf8(question), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) return false;
    if (onAgreed) onAgreed();
    // A cancelled or failed save keeps the samples.
    return answer == QMessageBox::No || SaveMeasurements();
}
