#include "dlgpicturesize.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "analysistexts.h"
#include "chartpicture.h"
#include "tarviktexts.h"
#include "utf8text.h"

CDlgPictureSize::CDlgPictureSize(QSize size, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text(tarvik_text::kPictureSizeTitle));
    const auto spin = [this](int value, const char* name, const char* label) {
        auto* box = new QSpinBox(this);
        box->setRange(ChartPicture::kSmallestSide, ChartPicture::kLargestSide);
        box->setValue(value);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(Text(label));
        return box;
    };
    width_ = spin(size.width(), "pictureWidth", tarvik_text::kPictureWidth);
    height_ = spin(size.height(), "pictureHeight", tarvik_text::kPictureHeight);
    auto* limit = new QLabel(Text(tarvik_text::kPictureSizeLimit)
                                 .arg(ChartPicture::kSmallestSide)
                                 .arg(ChartPicture::kLargestSide)
                                 .arg(ChartPicture::kMostPixels / 1'000'000),
                             this);
    limit->setObjectName(QStringLiteral("pictureSizeLimit"));
    limit->setAccessibleName(limit->text());
    limit->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(width_, &QSpinBox::valueChanged, this, &CDlgPictureSize::CheckSize);
    connect(height_, &QSpinBox::valueChanged, this, &CDlgPictureSize::CheckSize);
    auto* form = new QFormLayout(this);
    form->addRow(Text(tarvik_text::kPictureWidth), width_);
    form->addRow(Text(tarvik_text::kPictureHeight), height_);
    form->addRow(limit);
    form->addRow(buttons);
    CheckSize();
}

void CDlgPictureSize::CheckSize() {
    ok_->setEnabled(ChartPicture::SizeAllowed(Size()));
}

void CDlgPictureSize::accept() {
    if (ChartPicture::SizeAllowed(Size())) QDialog::accept();
}

QSize CDlgPictureSize::Size() const {
    return {width_->value(), height_->value()};
}
