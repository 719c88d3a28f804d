#pragma once

#include <QColor>

// The program keeps colours as COLORREF values, 0x00BBGGRR (red in the
// lowest byte); Qt wants QColor.

inline QColor FromColorRef(unsigned long colorRef) {
    return QColor(static_cast<int>(colorRef & 0xFFu), static_cast<int>((colorRef >> 8) & 0xFFu),
                  static_cast<int>((colorRef >> 16) & 0xFFu));
}

inline unsigned long ToColorRef(const QColor& color) {
    return static_cast<unsigned long>(color.red()) |
           (static_cast<unsigned long>(color.green()) << 8) |
           (static_cast<unsigned long>(color.blue()) << 16);
}
