#include "dialogwidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "decimaltext.h"
#include "tools.h"

namespace dialog_widgets {

QString Fixed3(double value) {
    return QString::fromStdString(FixedDecimal(value, 3));
}

bool ParseTypedDecimal(const QString& text, float* value) {
    // One comma becomes the point; a second separator still fails, as a
    // second point does.
    std::string typed = text.toStdString();
    const std::size_t comma = typed.find(',');
    if (comma != std::string::npos) typed[comma] = '.';
    return CTools().ParseDecimal(typed, value);
}

QPushButton* Button(QWidget* parent, int control, const char* text) {
    auto* button = Numbered(new QPushButton(Text(text), parent), control);
    button->setAccessibleName(button->text());
    return button;
}

QLineEdit* EditBox(QWidget* parent, int control) {
    return Numbered(new QLineEdit(parent), control);
}

void FitWidth(QLineEdit* box, const QStringList& texts) {
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(text));
    // Room for the frame and the text margins on both sides.
    box->setMinimumWidth(widest + 2 * box->fontMetrics().averageCharWidth());
}

QComboBox* DropDownList(QWidget* parent, int control, const QStringList& items) {
    auto* box = Numbered(new QComboBox(parent), control);
    box->addItems(items);
    return box;
}

QLabel* Label(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setAccessibleName(text);
    if (buddy != nullptr) {
        label->setBuddy(buddy);
        if (buddy->accessibleName().isEmpty()) buddy->setAccessibleName(text);
    }
    return label;
}

}  // namespace dialog_widgets
