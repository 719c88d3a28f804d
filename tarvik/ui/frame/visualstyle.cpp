#include "visualstyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "commandtable.h"

namespace visual_style {
namespace {

using namespace tarvik_command;

// A palette from its window, base, text and highlight colours.
QPalette Scheme(QColor window, QColor base, QColor text, QColor highlight) {
    QPalette palette(window);  // derives buttons, shadows and lights from the window colour
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window.lighter(105));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    const QColor dimmed = text.value() > 128 ? text.darker(170) : text.lighter(300);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, dimmed);
    return palette;
}

QPalette SchemePalette(int look) {
    switch (look) {
        case kLookBlack:
            return Scheme(QColor(0x35, 0x35, 0x35), QColor(0x23, 0x23, 0x23),
                          QColor(0xe6, 0xe6, 0xe6), QColor(0x3d, 0x7a, 0xc7));
        case kLookSilver:
            return Scheme(QColor(0xe4, 0xe6, 0xea), QColor(0xfb, 0xfb, 0xfc),
                          QColor(0x20, 0x20, 0x24), QColor(0x6a, 0x78, 0x8c));
        case kLookAqua:
            return Scheme(QColor(0xd8, 0xee, 0xec), QColor(0xf6, 0xfd, 0xfc),
                          QColor(0x10, 0x30, 0x30), QColor(0x1f, 0x9a, 0x96));
        default:  // blue
            return Scheme(QColor(0xd5, 0xe3, 0xf4), QColor(0xfa, 0xfc, 0xff),
                          QColor(0x10, 0x20, 0x38), QColor(0x2f, 0x6c, 0xc0));
    }
}

bool IsScheme(int look) {
    return look >= kLookBlue && look <= kLookAqua;
}

bool KeepsLastScheme(int look) {
    return (look >= 211 && look <= 214) || look < kFirstLook || look > kLastLook;
}

}  // namespace

void Apply(int look) {
    static int lastScheme = kLookBlue;  // the scheme of the looks that keep the last one
    QString styleName = QStringLiteral("Fusion");
    if (look == 207 && QStyleFactory::keys().contains(QStringLiteral("Windows")))
        styleName = QStringLiteral("Windows");
    if (QApplication::style()->name().compare(styleName, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(styleName));

    if (IsScheme(look)) lastScheme = look;
    if (IsScheme(look) || KeepsLastScheme(look))
        QApplication::setPalette(SchemePalette(lastScheme));
    else
        QApplication::setPalette(QApplication::style()->standardPalette());
}

}  // namespace visual_style
