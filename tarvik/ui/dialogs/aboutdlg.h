#pragma once

#include "aboutbox.h"

// "О проекте Tarvik": the program icon, name and version, purpose and the
// maker's contact lines, and one "ОК" button.
class CAboutDlg : public AboutBox {
    Q_OBJECT

public:
    static constexpr int kDialogNumber = 100;
    explicit CAboutDlg(QWidget* parent = nullptr);
};
