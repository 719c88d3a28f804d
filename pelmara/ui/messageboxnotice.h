#pragma once

#include "notice.h"

class QWidget;

// Shows each notice as a modal warning box (OK button, exclamation icon,
// the program's title) over the given window.
class MessageBoxNotice : public Notice {
public:
    explicit MessageBoxNotice(QWidget* parent) : parent_(parent) {}
    void Show(const std::string& text) override;

private:
    QWidget* parent_;
};
