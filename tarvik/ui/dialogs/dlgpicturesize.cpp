#include "dlgpicturesize.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include "analysistexts.h"
#include "tarviktexts.h"
#include "utf8text.h"

namespace {
// Room for the chart's margins and a plot; no larger than a poster.
constexpr int kSmallest = 200;
constexpr int kLargest = 20000;
}  // namespace

CDlgPictureSize::CDlgPictureSize(QSize size, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text(tarvik_text::kPictureSizeTitle));
    const auto spin = [this](int value, const char* name, const char* label) {
        auto* box = new QSpinBox(this);
        box->setRange(kSmallest, kLargest);
        box->setValue(value);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(Text(label));
        return box;
    };
    width_ = spin(size.width(), "pictureWidth", tarvik_text::kPictureWidth);
    height_ = spin(size.height(), "pictureHeight", tarvik_text::kPictureHeight);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(Text(tarvik_text::kPictureWidth), width_);
    form->addRow(Text(tarvik_text::kPictureHeight), height_);
    form->addRow(buttons);
}

QSize CDlgPictureSize::Size() const {
    return {width_->value(), height_->value()};
}
