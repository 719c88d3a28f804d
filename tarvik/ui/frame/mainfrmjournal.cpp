// The main frame and the capture journal: restoring what an earlier program
// left at start, and the question about unsaved samples before closing.
#include "windowalarms.h"
#include "journalrestore.h"
#include "mainfrm.h"
#include "tarviktexts.h"
#include "tarvikview.h"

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
            found.Delete();
            continue;
        }
        std::string error;
        const std::optional<journal_format::Summary> restored =
            session_->Engine().Restore(found, &error);
        if (!restored) {
            program_.Post(error, ProgramState::Severity::Error);
            return;  // the journal stays for another try
        }
        program_.Post(RestoredLine(*restored), ProgramState::Severity::Info);
        alarms_->ShowRestored(found.Path());  // its warnings, as they were
        view_->OnFileOpened();
        found.Delete();
        return;  // the rest stay for the next start
    }
}

bool CMainFrame::AgreeToClose() {
    if (closeAgreed_ || !session_->Journal().HasUnsavedSamples()) return true;
    switch (AskQuestion(QString::fromUtf8(tarvik_text::kSaveBeforeExit),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            closeAgreed_ = SaveMeasurements();  // a cancelled or failed save keeps the program
            break;
        case QMessageBox::No:
            closeAgreed_ = true;
            break;
        default:
            break;
    }
    return closeAgreed_;
}
