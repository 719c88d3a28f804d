#pragma once

#include <QDialog>

// The "About" box: icon, name and version, purpose, the maker's lines.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
