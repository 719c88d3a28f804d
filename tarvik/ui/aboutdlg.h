#pragma once

#include <QDialog>

// "О проекте Tarvik": the program icon, name and version, purpose and the
// maker's contact lines, and one "ОК" button.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogNumber = 100;
    explicit CAboutDlg(QWidget* parent = nullptr);
};
