#pragma once

#include <QFrame>
#include <QWidget>

#include "colorchooser.h"

class QLineEdit;
class QToolButton;

// The drop-down of a colour property: a table of common colours and a
// further button "Другое..." that opens the full colour chooser.
class CColorPopup : public QFrame {
    Q_OBJECT

public:
    CColorPopup(const QColor& current, const ColorChooser& chooser, QWidget* parent);

signals:
    void colorPicked(const QColor& color);

private:
    void Pick(const QColor& color);
};

// The value part of a colour property: a swatch with the colour's text,
// which can be edited in place ("#RRGGBB", a colour name, or "R, G, B"),
// and a button that drops the colour table down.
class CColorEdit : public QWidget {
    Q_OBJECT

public:
    explicit CColorEdit(QWidget* parent = nullptr);

    QColor Color() const { return color_; }
    void SetColor(const QColor& color);  // shows it; emits nothing
    void SetColorChooser(ColorChooser chooser) { chooser_ = std::move(chooser); }
    QLineEdit* TextEdit() const { return text_; }
    QToolButton* DropButton() const { return drop_; }
    void ShowPopup();

    // Reads "#RRGGBB", an SVG colour name or "R, G, B"; invalid otherwise.
    static QColor ParseColorText(const QString& text);

signals:
    void colorEdited(const QColor& color);  // by the user

private:
    void TakeText();
    void Commit(const QColor& color);

    QColor color_;
    QWidget* swatch_;
    QLineEdit* text_;
    QToolButton* drop_;
    ColorChooser chooser_ = AskColorDialog;
};
