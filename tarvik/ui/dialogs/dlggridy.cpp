#include "dlggridy.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogtexts.h"
#include "dialogwidgets.h"

using namespace dialog_widgets;

CDlgGridY::CDlgGridY(GraphState& graph, Notice& notice, QWidget* parent)
    : QDialog(parent), graph_(graph), notice_(notice) {
    using namespace gridy_control;
    setWindowTitle(Text(dialog_text::kGridYTitle));

    yMax_ = EditBox(this, kYMax);
    yMax_->setText(Fixed3(graph_.yMax));
    yMin_ = EditBox(this, kYMin);
    yMin_->setText(Fixed3(graph_.yMin));
    auto* save = Button(this, kSave, dialog_text::kSave);
    save->setDefault(true);
    auto* exit = Button(this, kExit, dialog_text::kExit);
    exit->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &CDlgGridY::OnSave);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label(this, Text(dialog_text::kYMaxLabel), yMax_), 0, 0, Qt::AlignHCenter);
    grid->addWidget(yMax_, 1, 0);
    grid->addWidget(Label(this, Text(dialog_text::kYMinLabel), yMin_), 2, 0, Qt::AlignHCenter);
    grid->addWidget(yMin_, 3, 0);
    grid->addWidget(save, 1, 1);
    grid->addWidget(exit, 2, 1, 2, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

CDlgGridY::~CDlgGridY() = default;

void CDlgGridY::OnSave() {
    float yMax = 0;
    float yMin = 0;
    if (!ParseTypedDecimal(yMax_->text(), &yMax)) {
        notice_.Show(dialog_text::kBadYMax);
        return;
    }
    if (!ParseTypedDecimal(yMin_->text(), &yMin)) {
        notice_.Show(dialog_text::kBadYMin);
        return;
    }
    if (yMin >= yMax) {
        notice_.Show(dialog_text::kYMinNotBelowYMax);
        return;
    }
    graph_.layoutPending = true;
    graph_.yMin = yMin;
    graph_.yMax = yMax;
}
