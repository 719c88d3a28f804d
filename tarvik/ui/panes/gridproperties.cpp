#include "gridproperties.h"

#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include "colorpopup.h"
#include "colorref.h"

CGridProperty::CGridProperty(const QString& name, const QString& description, QWidget* editor)
    : name_(name), description_(description), nameLabel_(new QLabel(name)), editor_(editor) {
    nameLabel_->setAccessibleName(name);
    nameLabel_->setAutoFillBackground(true);
    nameLabel_->setContentsMargins(16, 2, 4, 2);
    editor_->setAccessibleName(name);
    editor_->setAccessibleDescription(description);
    nameLabel_->installEventFilter(this);
}

// Called once the editor has all its parts (an editable combo box makes its
// line edit only when it is made editable).
void CGridProperty::WatchEditor() {
    editor_->installEventFilter(this);
    for (QWidget* child : editor_->findChildren<QWidget*>()) child->installEventFilter(this);
}

// The grid's layout takes the widgets over; until then they are ours.
CGridProperty::~CGridProperty() {
    if (!nameLabel_->parent()) delete nameLabel_;
    if (!editor_->parent()) delete editor_;
}

bool CGridProperty::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        emit activated(this);
        if (watched == nameLabel_) editor_->setFocus(Qt::MouseFocusReason);
    }
    return false;
}

COptionsProperty::COptionsProperty(const QString& name, const QString& value,
                                   const QStringList& options, const QString& description)
    : CGridProperty(name, description, new QComboBox), value_(value) {
    QComboBox* combo = ComboBox();
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFrame(false);
    // Case matters: "включен" is not an option, so it must not become one
    // when Enter is pressed.
    combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
    combo->addItems(options);
    combo->setEditText(value);
    // Wide enough for its longest option beside the arrow: a cut value
    // ("Включе") reads as another one.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setMinimumWidth(combo->sizeHint().width());
    connect(combo, &QComboBox::activated, this,
            [this, combo](int index) { value_ = combo->itemText(index); });
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this,
            [this, combo] { value_ = combo->currentText(); });
    WatchEditor();
}

QComboBox* COptionsProperty::ComboBox() const {
    return static_cast<QComboBox*>(Editor());
}

void COptionsProperty::SetValue(const QString& value) {
    value_ = value;
    ComboBox()->setEditText(value);
}

CColorProperty::CColorProperty(const QString& name, unsigned long colorRef,
                               const QString& description)
    : CGridProperty(name, description, new CColorEdit), colorRef_(colorRef) {
    ColorEdit()->SetColor(FromColorRef(colorRef));
    connect(ColorEdit(), &CColorEdit::colorEdited, this,
            [this](const QColor& color) { colorRef_ = ToColorRef(color); });
    WatchEditor();
}

CColorEdit* CColorProperty::ColorEdit() const {
    return static_cast<CColorEdit*>(Editor());
}

void CColorProperty::SetColorRef(unsigned long colorRef) {
    colorRef_ = colorRef;
    ColorEdit()->SetColor(FromColorRef(colorRef));
}

void CColorProperty::SetColorChooser(ColorChooser chooser) {
    ColorEdit()->SetColorChooser(std::move(chooser));
}
