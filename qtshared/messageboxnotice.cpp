#include "messageboxnotice.h"

#include <QMessageBox>

void MessageBoxNotice::Show(const std::string& text) {
    QMessageBox::warning(parent_, title_, QString::fromStdString(text));
}
