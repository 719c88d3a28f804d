#include "runtimer.h"

#include <QTimer>

RunTimer::RunTimer(int timerNumber, int intervalMs, std::function<void()> tick,
                   std::function<bool()> busy, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), tick_(std::move(tick)), busy_(std::move(busy)) {
    timer_->setObjectName(QString::number(timerNumber));
    timer_->setInterval(intervalMs);
    connect(timer_, &QTimer::timeout, this, &RunTimer::Tick);
}

void RunTimer::Start() {
    timer_->start();
}

void RunTimer::Stop() {
    timer_->stop();
}

void RunTimer::StopIfIdle() {
    if (!busy_()) timer_->stop();
}

bool RunTimer::IsActive() const {
    return timer_->isActive();
}

void RunTimer::Tick() {
    tick_();
    StopIfIdle();
    emit ticked();
}
