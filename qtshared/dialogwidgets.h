#pragma once

#include <QString>
#include <QStringList>

#include "utf8text.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Small builders for the dialogs' controls. A control the dialogs address by
// number carries that number as its objectName; every control is known to
// screen readers by the text the user sees beside it.
namespace dialog_widgets {

using ::Text;

// The widget, carrying the control number as its objectName.
template <typename Widget>
Widget* Numbered(Widget* widget, int control) {
    widget->setObjectName(QString::number(control));
    return widget;
}

// "%.3f", point as the separator whatever the locale; -0 keeps its minus,
// as the chart's labels and read-out show it.
QString Fixed3(double value);

QPushButton* Button(QWidget* parent, int control, const char* text);
QLineEdit* EditBox(QWidget* parent, int control);
QComboBox* DropDownList(QWidget* parent, int control, const QStringList& items);
// Makes `box` wide enough to show each of `texts` whole in its own font.
void FitWidth(QLineEdit* box, const QStringList& texts);
// A number typed into a dialog field: the strict decimal of the dialogs,
// with a decimal comma read as the point (the Russian decimal sign).
bool ParseTypedDecimal(const QString& text, float* value);
// A static text naming `buddy`, which takes the same accessible name.
QLabel* Label(QWidget* parent, const QString& text, QWidget* buddy);

}  // namespace dialog_widgets
