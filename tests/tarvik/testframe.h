/*
 * Stands in for the user and the desktop around the real main frame, so a test can drive its
 * commands with no window waiting for a click. Each overridden hook takes its answer from a public
 * member that the test sets before triggering a command, and most of them log what was asked for
 * the test to check afterwards. The rest of the frame's behaviour is inherited unchanged.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QSize>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "mainfrm.h"

// The frame with its dialogs, file choosers and the shell answered by the test.
class TestFrame : public CMainFrame {
public:
    TestFrame(ProgramState& program, SerialLine& line, Notice& notice, const Clock& clock)
        : CMainFrame(program, line, &notice, clock) {}

    // Until a test replaces this, a dialog is cancelled at once. The value returned is what
    // RunModal hands back, so it has to agree with accept() or reject().
    std::function<int(QDialog&)> modal = [](QDialog& dialog) {
        dialog.reject();
        return int{QDialog::Rejected};
    };
    // «Размер рисунка» answered with `size` and OK.
    void AnswerPictureSize(QSize size) {
        // `size` is captured by value because the lambda runs after this call has returned. It
        // stays installed for later dialogs too, and those must have both spin boxes, as findChild
        // gives null for a missing name.
        modal = [size](QDialog& dialog) {
            dialog.findChild<QSpinBox*>(QStringLiteral("pictureWidth"))->setValue(size.width());
            dialog.findChild<QSpinBox*>(QStringLiteral("pictureHeight"))->setValue(size.height());
            dialog.accept();
            return int{QDialog::Accepted};
        };
    }
    QString fileAnswer;
    QStringList askedPatterns;
    QStringList startedPrograms;
    bool programsStart = true;  // whether StartProgram succeeds
    // The qualified call goes past the override below to the frame's own code, and nothing is
    // logged.
    bool StartForReal(const QString& program) { return CMainFrame::StartProgram(program); }
    QStringList openedDocuments;
    void OpenForReal(const QString& path) { CMainFrame::OpenDocumentFile(path); }
    // The message box questions asked, and the buttons that answer them in turn.
    QStringList questions;
    // Used up from the front, one for each question, so they must be queued in the order the
    // questions will come.
    std::vector<QMessageBox::StandardButton> answers;

protected:
    int RunModal(QDialog& dialog) override { return modal(dialog); }
    QString AskSaveFileName(const QString& pattern, const QString& suffix) override {
        askedPatterns << pattern + " " + suffix;
        return fileAnswer;
    }
    QString AskOpenFileName(const QString& pattern, const QString& suffix) override {
        askedPatterns << pattern + " " + suffix;
        return fileAnswer;
    }
    bool StartProgram(const QString& program) override {
        startedPrograms << program;
        return programsStart;
    }
    void OpenDocumentFile(const QString& path) override { openedDocuments << path; }
    QMessageBox::StandardButton AskQuestion(const QString& question,
                                            QMessageBox::StandardButtons) override {
        questions << question;
        // With no answer left the test is marked failed but runs on, and Cancel is returned
        // because the caller still needs a button.
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << question.toStdString();
            return QMessageBox::Cancel;
        }
        const QMessageBox::StandardButton answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};
