#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;

// "Настройка..." (command 126): one check box for each tool bar and pane of
// the main window; OK shows the checked ones and hides the others.
class CDlgCustomize : public QDialog {
    Q_OBJECT

public:
    static constexpr int kCommand = 126;

    // windows: the tool bars and panes, each named by its window title.
    CDlgCustomize(const QList<QWidget*>& windows, QWidget* parent = nullptr);

    // Shows the checked windows and hides the others, then closes.
    void accept() override;

private:
    QList<QWidget*> windows_;
    QList<QCheckBox*> boxes_;
};
