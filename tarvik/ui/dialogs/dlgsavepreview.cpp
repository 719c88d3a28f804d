#include "dlgsavepreview.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>

#include "channels.h"
#include "tarviktexts.h"

CDlgSavePreview::CDlgSavePreview(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(tarvik_text::kSavePreviewTitle));
    auto* layout = new QGridLayout(this);
    // Two columns of five, channels 1-5 on the left, with OK at the top right.
    for (int k = 0; k < kChannelCount; ++k) {
        auto* box = new QCheckBox(
            QString::fromUtf8(tarvik_text::kChannelPrefix) + QString::number(k + 1), this);
        box->setObjectName(QString::number(kChannelBoxes[static_cast<std::size_t>(k)]));
        box->setChecked(true);
        boxes_[static_cast<std::size_t>(k)] = box;
        layout->addWidget(box, k % 5, k / 5);
    }
    auto* ok = new QPushButton(QString::fromUtf8(tarvik_text::kSavePreviewOk), this);
    ok->setObjectName(QString::number(kOk));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, &CDlgSavePreview::OnOk);
    // Tab goes down the first column, then the second, then OK.
    for (std::size_t k = 0; k + 1 < boxes_.size(); ++k) setTabOrder(boxes_[k], boxes_[k + 1]);
    setTabOrder(boxes_.back(), ok);
}

void CDlgSavePreview::SetMasks(std::int32_t inputMask, std::uint32_t& outputMask) {
    for (std::size_t k = 0; k < boxes_.size(); ++k)
        boxes_[k]->setChecked((static_cast<std::uint32_t>(inputMask) >> k) & 1u);
    outputMask_ = &outputMask;
}

void CDlgSavePreview::OnOk() {
    if (outputMask_ != nullptr) {
        for (std::size_t k = 0; k < boxes_.size(); ++k) {
            const std::uint32_t bit = 1u << k;
            if (boxes_[k]->isChecked())
                *outputMask_ |= bit;
            else
                *outputMask_ &= ~bit;
        }
    }
    accept();
}
