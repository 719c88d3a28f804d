#pragma once

#include <QString>
#include <functional>
#include <utility>

#include "notice.h"

class QWidget;

// Shows each notice as a modal warning box (OK button, exclamation icon,
// the program's title) over the given window.
class MessageBoxNotice : public Notice {
public:
    MessageBoxNotice(QWidget* parent, QString title) : parent_(parent), title_(std::move(title)) {}
    void Show(const std::string& text) override;

private:
    QWidget* parent_;
    QString title_;
};

// Runs a step before each box of the inner notice: the window stops a run's
// timer and puts the run's state on screen, so the box never sits over a
// stale status and no tick falls due while it is open.
class BeforeBoxNotice : public Notice {
public:
    BeforeBoxNotice(Notice& inner, std::function<void()> before)
        : inner_(inner), before_(std::move(before)) {}
    void Show(const std::string& text) override {
        if (before_) before_();
        inner_.Show(text);
    }

private:
    Notice& inner_;
    std::function<void()> before_;
};
