#include "outputlist.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>

#include "panetexts.h"

COutputList::COutputList(int controlNumber, QWidget* parent) : QListWidget(parent) {
    setObjectName(QString::number(controlNumber));
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A line longer than the list (a path, an error's reason) is read by
    // scrolling sideways: the extent is the longest line's, so the items
    // are measured one by one.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setUniformItemSizes(false);

    copy_ = AddCommand(pane_text::kCopy, pane_control::kCopyCommand);
    clear_ = AddCommand(pane_text::kClear, pane_control::kClearCommand);
    hide_ = AddCommand(pane_text::kHide, pane_control::kHideCommand);
    connect(copy_, &QAction::triggered, this, &COutputList::CopyToClipboard);
    connect(clear_, &QAction::triggered, this, &COutputList::ClearLines);
    connect(hide_, &QAction::triggered, this, &COutputList::hideRequested);
}

QAction* COutputList::AddCommand(const char* text, int command) {
    auto* action = new QAction(Text(text), this);
    action->setObjectName(QString::number(command));
    return action;
}

void COutputList::AppendLine(const QString& line) {
    // At the end the list follows its new lines; scrolled up to read, the
    // reader keeps the place, until they scroll back down.
    const QScrollBar* bar = verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    addItem(line);
    if (following) scrollToBottom();
}

QString COutputList::LinesToCopy() const {
    QList<QListWidgetItem*> chosen = selectedItems();
    if (chosen.isEmpty()) {
        for (int row = 0; row < count(); ++row) chosen.append(item(row));
    } else {
        // Selection order is the order of clicking; the clipboard gets the
        // lines in the list's order.
        std::sort(chosen.begin(), chosen.end(),
                  [this](QListWidgetItem* a, QListWidgetItem* b) { return row(a) < row(b); });
    }
    QStringList lines;
    for (const QListWidgetItem* line : chosen) lines.append(line->text());
    return lines.join(QLatin1Char('\n'));
}

void COutputList::CopyToClipboard() {
    QGuiApplication::clipboard()->setText(LinesToCopy());
}

void COutputList::ClearLines() {
    clear();
}

void COutputList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(copy_);
    menu.addAction(clear_);
    menu.addSeparator();
    menu.addAction(hide_);
    menu.exec(event->globalPos());
    setFocus(Qt::PopupFocusReason);
}

bool COutputList::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        event->accept();
        return true;
    }
    return QListWidget::event(event);
}

void COutputList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopyToClipboard();
        return;
    }
    QListWidget::keyPressEvent(event);
}
