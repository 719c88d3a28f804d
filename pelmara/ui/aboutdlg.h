#pragma once

#include "aboutbox.h"

// The "About" box: icon, name and version, purpose, the maker's lines.
class CAboutDlg : public AboutBox {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
