#pragma once

#include <QString>

// The texts headers hold as UTF-8 (Russian) for a Qt control.
inline QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}
