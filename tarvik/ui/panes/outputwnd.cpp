#include "outputwnd.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "numberedtimer.h"
#include "outputlist.h"
#include "panetexts.h"
#include "programstate.h"


COutputWnd::COutputWnd(ProgramState& state, QWidget* parent)
    : QWidget(parent), state_(state), tabs_(new QTabWidget(this)) {
    tabs_->setObjectName(QString::number(pane_control::kMessageTabs));
    tabs_->setTabPosition(QTabWidget::South);
    tabs_->setDocumentMode(true);  // the flat look
    tabs_->setTabsClosable(false);

    const int numbers[] = {pane_control::kAllMessagesList, pane_control::kWarningsList,
                           pane_control::kErrorsList};
    const char* labels[] = {pane_text::kAllMessages, pane_text::kWarnings, pane_text::kErrors};
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        lists_[i] = new COutputList(numbers[i], tabs_);
        lists_[i]->setAccessibleName(Text(labels[i]));
        tabs_->addTab(lists_[i], Text(labels[i]));
        connect(lists_[i], &COutputList::hideRequested, this, &COutputWnd::hideRequested);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);

    deliveryTimer_ =
        MakeNumberedTimer(this, pane_control::kDeliveryTimer, pane_control::kDeliveryPeriodMs);
    connect(deliveryTimer_, &QTimer::timeout, this, &COutputWnd::OnDeliveryTick);
    deliveryTimer_->start();
}

void COutputWnd::OnDeliveryTick() {
    // Every line posted since the last tick, in posting order: each reaches
    // "Все Сообщения" and, an error or a warning, its own list too.
    for (const ProgramState::PendingLine& pending : state_.TakePendingLines()) {
        const QString line = QString::fromStdString(pending.text);
        AllMessages()->AppendLine(line);
        if (pending.severity == ProgramState::Severity::Error) Errors()->AppendLine(line);
        if (pending.severity == ProgramState::Severity::Warning) Warnings()->AppendLine(line);
    }
}
