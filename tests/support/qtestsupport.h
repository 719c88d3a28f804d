#pragma once

#include <QString>
#include <QWidget>

// Helpers for the window tests, which run on Qt's offscreen platform.

// The child control that carries the given control number as its objectName.
template <typename Widget>
Widget* Control(const QObject& parent, int number) {
    return parent.findChild<Widget*>(QString::number(number));
}

inline QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}
