#pragma once

#include <QDialog>
#include <QSize>

class QSpinBox;

// The size of a picture of the chart, in pixels, offered at the chart's
// size on screen; any other can be typed.
class CDlgPictureSize : public QDialog {
    Q_OBJECT

public:
    explicit CDlgPictureSize(QSize size, QWidget* parent = nullptr);
    QSize Size() const;

private:
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
};
