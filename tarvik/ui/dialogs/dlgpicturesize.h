#pragma once

#include <QDialog>
#include <QSize>

class QPushButton;
class QSpinBox;

// The size of a picture of the chart, in pixels, offered at the chart's
// size on screen; any other within the pictures' limits can be typed (the
// limits stand under the fields, and «OK» waits for a size within them).
class CDlgPictureSize : public QDialog {
    Q_OBJECT

public:
    explicit CDlgPictureSize(QSize size, QWidget* parent = nullptr);
    QSize Size() const;
    // Closes only with a size within the limits (Enter included).
    void accept() override;

private:
    void CheckSize();

    QSpinBox* width_ = nullptr;
    QPushButton* ok_ = nullptr;
    QSpinBox* height_ = nullptr;
};
