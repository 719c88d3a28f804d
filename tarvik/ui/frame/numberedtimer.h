#pragma once

#include <QString>
#include <QTimer>

// A window timer owned by `owner` that carries its timer number as its
// objectName, so the frame and the tests find it by number.
inline QTimer* MakeNumberedTimer(QObject* owner, int number, int periodMs) {
    auto* timer = new QTimer(owner);
    timer->setObjectName(QString::number(number));
    timer->setInterval(periodMs);
    return timer;
}
