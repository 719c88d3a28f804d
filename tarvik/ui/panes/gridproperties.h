#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "colorchooser.h"

class CColorEdit;
class QComboBox;
class QLabel;
class QWidget;

// One row of the property grid: a name on the left, a value editor on the
// right and a description for the area under the grid.
class CGridProperty : public QObject {
    Q_OBJECT

public:
    CGridProperty(const QString& name, const QString& description, QWidget* editor);
    ~CGridProperty() override;

    const QString& Name() const { return name_; }
    const QString& Description() const { return description_; }
    QLabel* NameLabel() const { return nameLabel_; }
    QWidget* Editor() const { return editor_; }

signals:
    void activated(CGridProperty* property);  // clicked or focused: show its description

protected:
    void WatchEditor();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString name_;
    QString description_;
    QLabel* nameLabel_;
    QWidget* editor_;
};

// Text with a list of options; the text may also be typed. The value is the
// committed text: an option picked, or typed text once Enter is pressed or
// the editor loses the focus.
class COptionsProperty : public CGridProperty {
    Q_OBJECT

public:
    COptionsProperty(const QString& name, const QString& value, const QStringList& options,
                     const QString& description = {});

    const QString& Value() const { return value_; }
    void SetValue(const QString& value);
    QComboBox* ComboBox() const;

private:
    QString value_;
};

// A colour kept as a COLORREF value exactly as it was given, so a value read
// back compares equal to what was stored.
class CColorProperty : public CGridProperty {
    Q_OBJECT

public:
    CColorProperty(const QString& name, unsigned long colorRef, const QString& description);

    unsigned long ColorRef() const { return colorRef_; }
    void SetColorRef(unsigned long colorRef);
    CColorEdit* ColorEdit() const;
    void SetColorChooser(ColorChooser chooser);

private:
    unsigned long colorRef_;
};
