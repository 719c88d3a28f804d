#include "dlgcustomize.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "tarviktexts.h"

CDlgCustomize::CDlgCustomize(const QList<QWidget*>& windows, QWidget* parent)
    : QDialog(parent), windows_(windows) {
    setObjectName(QString::number(kCommand));
    setWindowTitle(
        QString(QString::fromUtf8(tarvik_text::kCustomize)).remove(QStringLiteral("...")));
    auto* group = new QGroupBox(QString::fromUtf8(tarvik_text::kMenuPanes).remove('&'), this);
    auto* list = new QVBoxLayout(group);
    for (QWidget* window : windows_) {
        auto* box = new QCheckBox(window->windowTitle(), group);
        box->setChecked(!window->isHidden());
        list->addWidget(box);
        boxes_.append(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgCustomize::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CDlgCustomize::accept() {
    for (qsizetype i = 0; i < windows_.size(); ++i) windows_[i]->setVisible(boxes_[i]->isChecked());
    QDialog::accept();
}
