#pragma once

#include <QDialog>
#include <initializer_list>

// The programs' "About" box: the program icon, a few lines of text (name and
// version, purpose, the maker's contact lines) and one button, control 1.
class AboutBox : public QDialog {
    Q_OBJECT

public:
    AboutBox(const char* title, std::initializer_list<const char*> lines, const char* okText,
             QWidget* parent = nullptr);
};
