#pragma once

#include <QListWidget>

class QAction;

// One of the message pane's three lists: unsorted, lines in the order they
// were delivered, following the newest line unless the user has scrolled up.
// Its context menu copies, clears, or asks for the pane to be hidden.
class COutputList : public QListWidget {
    Q_OBJECT

public:
    explicit COutputList(int controlNumber, QWidget* parent = nullptr);

    // Adds a line at the end; scrolls to it when the end was in view.
    void AppendLine(const QString& line);
    // The selected lines, or every line when none is selected, one a line.
    QString LinesToCopy() const;

    void CopyToClipboard();  // "&Копировать"
    void ClearLines();       // "&Очистить"

signals:
    void hideRequested();  // "&Скрыть": the frame hides the pane

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Ctrl+C in the list copies, ahead of the main window's own Ctrl+C.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* AddCommand(const char* text, int command);

    QAction* copy_;
    QAction* clear_;
    QAction* hide_;
};
