#include "messageboxnotice.h"

#include <QMessageBox>

#include "pelmaratexts.h"

void MessageBoxNotice::Show(const std::string& text) {
    QMessageBox::warning(parent_, QString::fromUtf8(pelmara_text::kTitle),
                         QString::fromStdString(text));
}
