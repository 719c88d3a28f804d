#include "colorpopup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include "panetexts.h"


namespace {

// Eight columns of common colours: greys, then strong and pale hues.
constexpr QRgb kCommonColors[] = {
    0x000000, 0x404040, 0x808080, 0xA0A0A0, 0xC0C0C0, 0xE0E0E0, 0xF0F0F0, 0xFFFFFF,
    0x800000, 0xFF0000, 0xFF8000, 0xFFFF00, 0x008000, 0x00FF00, 0x008080, 0x00FFFF,
    0x000080, 0x0000FF, 0x800080, 0xFF00FF, 0x804000, 0x808000, 0x004080, 0x8080FF,
    0xFF8080, 0xFFC080, 0xFFFF80, 0x80FF80, 0x80FFFF, 0x80C0FF, 0xC080FF, 0xFF80C0,
};
constexpr int kColumns = 8;

void PaintSwatch(QWidget* swatch, const QColor& color) {
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, color);
    swatch->setPalette(palette);
}

}  // namespace

CColorPopup::CColorPopup(const QColor& current, const ColorChooser& chooser, QWidget* parent)
    : QFrame(parent, Qt::Popup) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* table = new QGridLayout;
    table->setSpacing(2);
    int index = 0;
    for (const QRgb rgb : kCommonColors) {
        const QColor color(rgb);
        auto* button = new QToolButton(this);
        button->setFixedSize(18, 18);
        button->setAutoRaise(true);
        button->setAccessibleName(color.name());
        button->setToolTip(color.name());
        button->setStyleSheet(QStringLiteral("background-color: %1;").arg(color.name()));
        button->setCheckable(true);
        button->setChecked(color == current);
        connect(button, &QToolButton::clicked, this, [this, color] { Pick(color); });
        table->addWidget(button, index / kColumns, index % kColumns);
        ++index;
    }
    auto* other = new QPushButton(Text(pane_text::kOtherColor), this);
    other->setAccessibleName(other->text());
    connect(other, &QPushButton::clicked, this, [this, current, chooser] {
        hide();  // the chooser is modal; the popup would grab its input
        if (const std::optional<QColor> chosen = chooser(current, parentWidget())) Pick(*chosen);
        close();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(table);
    layout->addWidget(other);
}

void CColorPopup::Pick(const QColor& color) {
    emit colorPicked(color);
    close();
}

CColorEdit::CColorEdit(QWidget* parent)
    : QWidget(parent),
      color_(Qt::black),
      swatch_(new QWidget(this)),
      text_(new QLineEdit(this)),
      drop_(new QToolButton(this)) {
    swatch_->setFixedSize(20, 14);
    swatch_->setAutoFillBackground(true);
    text_->setFrame(false);
    // Room for a whole "#RRGGBB": a cut colour reads as another one.
    text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(QStringLiteral("#DDDDDD")) +
                           text_->textMargins().left() + text_->textMargins().right() + 6);
    drop_->setArrowType(Qt::DownArrow);
    drop_->setAutoRaise(true);
    drop_->setFixedWidth(18);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(swatch_);
    layout->addWidget(text_, 1);
    layout->addWidget(drop_);
    setFocusProxy(text_);
    connect(text_, &QLineEdit::editingFinished, this, &CColorEdit::TakeText);
    connect(drop_, &QToolButton::clicked, this, &CColorEdit::ShowPopup);
    SetColor(color_);
}

void CColorEdit::SetColor(const QColor& color) {
    color_ = color;
    PaintSwatch(swatch_, color);
    text_->setText(color.name().toUpper());
    text_->setCursorPosition(0);  // a narrow pane shows the value from its "#"
}

void CColorEdit::ShowPopup() {
    auto* popup = new CColorPopup(color_, chooser_, this);
    connect(popup, &CColorPopup::colorPicked, this, &CColorEdit::Commit);
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
}

QColor CColorEdit::ParseColorText(const QString& text) {
    const QString trimmed = text.trimmed();
    static const QRegularExpression triple(
        QStringLiteral(R"(^(\d{1,3})\s*[,;\s]\s*(\d{1,3})\s*[,;\s]\s*(\d{1,3})$)"));
    const QRegularExpressionMatch match = triple.match(trimmed);
    if (match.hasMatch()) {
        const int r = match.captured(1).toInt();
        const int g = match.captured(2).toInt();
        const int b = match.captured(3).toInt();
        if (r > 255 || g > 255 || b > 255) return {};
        return QColor(r, g, b);
    }
    if (!QColor::isValidColorName(trimmed)) return {};
    QColor color = QColor::fromString(trimmed);
    color.setAlpha(255);  // no transparency: the curves take plain RGB
    return color.toRgb();
}

void CColorEdit::TakeText() {
    const QColor parsed = ParseColorText(text_->text());
    if (parsed.isValid())
        Commit(parsed);
    else
        SetColor(color_);  // not a colour: the old value stays
}

void CColorEdit::Commit(const QColor& color) {
    const bool changed = color.rgb() != color_.rgb();
    SetColor(color);
    if (changed) emit colorEdited(color);
}
