// The main frame and the analysis of what was measured: the statistics
// pane, the two measuring cursors and the chart as a picture (saved or on
// the clipboard).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolBar>
#include <algorithm>

#include "analysistexts.h"
#include "chartcursors.h"
#include "chartpicture.h"
#include "commandtable.h"
#include "dlgpicturesize.h"
#include "inkicon.h"
#include "mainfrm.h"
#include "statisticspane.h"
#include "tarviktexts.h"
#include "tarvikview.h"
#include "utf8text.h"

namespace {

// The text may carry a shortcut after a tab, as menus show it. The tool tip takes just the part
// before the tab, while the action itself keeps the whole text.
QAction* MakeAction(QObject* owner, int number, const char* text, const char* prompt) {
    auto* action = new QAction(Text(text), owner);
    action->setObjectName(QString::number(number));
    action->setStatusTip(Text(prompt));
    QString tip = action->text();
    // "Copy\tCtrl+C" becomes "Copy". Without a tab indexOf gives -1, and truncating there would
    // empty the tip, hence the fallback to the full size.
    tip.truncate(tip.indexOf('\t') >= 0 ? tip.indexOf('\t') : tip.size());
    action->setToolTip(tip);
    return action;
}

// The top-level menu whose title is `title`.
QMenu* MenuTitled(QMenuBar* bar, const char* title) {
    // Titles are compared whole, so any mnemonic mark in the title counts too. No match gives
    // null, which the callers handle.
    for (QAction* action : bar->actions())
        if (action->menu() != nullptr && action->text() == Text(title)) return action->menu();
    return nullptr;
}

}  // namespace

// Needs the session, the view, the message dock, the tool bar and the commands to exist already.
// The cursors come first because the pane keeps working with them.
void CMainFrame::CreateAnalysis() {
    using namespace tarvik_command;
    TimedSession& session = *session_;
    cursors_ =
        new ChartCursors(*view_, session.Doc(), session.Derived(), session.Graph(), program_);
    statisticsPane_ = new CStatisticsPane(session.Doc(), session.Derived(), session.Graph(),
                                          session.Settings(), program_, *view_, *cursors_);

    // The pane, shown and hidden from «Вид» like the others; its place is
    // kept with the window layout by its object name.
    statisticsDock_ = new QDockWidget(Text(tarvik_text::kStatisticsPane), this);
    statisticsDock_->setObjectName(QString::number(kStatisticsPane));
    statisticsDock_->setWidget(statisticsPane_);
    addDockWidget(Qt::BottomDockWidgetArea, statisticsDock_);
    tabifyDockWidget(messageDock_, statisticsDock_);
    // Tabifying leaves the newly added dock in front; this puts the message pane back on top.
    messageDock_->raise();
    // A tabbed dock also reports visibility when its tab is chosen or covered, so the figures are
    // brought up to date each time the pane comes into sight.
    connect(statisticsDock_, &QDockWidget::visibilityChanged, statisticsPane_,
            [this](bool visible) {
                if (visible) statisticsPane_->Refresh(true);
            });

    // What moves the figures: new samples, a reset, scrolling and zooming,
    // the display mode and the channels (any command), the cursors.
    auto stored = std::move(session.onSampleStored);
    // The handler set earlier is moved into the new one and runs first. Assigning without this
    // chain would silently drop it. The reset handler below is built the same way.
    session.onSampleStored = [this, stored = std::move(stored)](int slot) {
        if (stored) stored(slot);
        statisticsPane_->Refresh();
    };
    auto reset = std::move(session.onReset);
    session.onReset = [this, reset = std::move(reset)] {
        if (reset) reset();
        // The cursors stood on samples that the reset has taken away, so they go off before the
        // figures are worked out again.
        cursors_->SetOn(false);
        statisticsPane_->Refresh(true);
    };
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, statisticsPane_,
            [this] { statisticsPane_->Refresh(); });
    // Queued, so the refresh runs from the event loop after the command's own slots have changed
    // the state it reads. A direct call would depend on the order of connection.
    for (QAction* action : std::as_const(commands_))
        connect(
            action, &QAction::triggered, statisticsPane_, [this] { statisticsPane_->Refresh(); },
            Qt::QueuedConnection);

    // «Файл → Сохранить график как рисунок...», «Правка → Копировать график».
    QAction* save = MakeAction(this, kSaveChartPicture, tarvik_text::kSaveChartPicture,
                               tarvik_text::kSaveChartPicturePrompt);
    QAction* copy =
        MakeAction(this, kCopyChart, tarvik_text::kCopyChart, tarvik_text::kCopyChartPrompt);
    copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    copy->setShortcutContext(Qt::WindowShortcut);
    addAction(copy);
    connect(save, &QAction::triggered, this, &CMainFrame::OnSaveChartPicture);
    connect(copy, &QAction::triggered, this, &CMainFrame::OnCopyChart);
    if (QMenu* file = MenuTitled(menuBar(), tarvik_text::kMenuFile))
        file->insertAction(Command(kReadArchive), save);
    QMenu* view = MenuTitled(menuBar(), tarvik_text::kMenuView);
    auto* edit = new QMenu(Text(tarvik_text::kMenuEdit), menuBar());
    // With no view menu found, the null makes Qt append the new menu at the end.
    menuBar()->insertMenu(view != nullptr ? view->menuAction() : nullptr, edit);
    edit->addAction(copy);

    // «Курсоры»: in «Масштаб» and at the tool bar's end.
    QAction* cursors =
        MakeAction(this, kCursors, tarvik_text::kCursors, tarvik_text::kCursorsPrompt);
    cursors->setCheckable(true);
    cursors->setIcon(InkIconFromFile(QStringLiteral(":/icons/cursors.svg")));
    connect(cursors, &QAction::toggled, cursors_, &ChartCursors::SetOn);
    // Keeps the check mark right when the cursors are switched from elsewhere, as by a reset. The
    // two connections don't chase each other: setChecked emits toggled only when the state
    // differs.
    connect(cursors_, &ChartCursors::changed, cursors,
            [this, cursors] { cursors->setChecked(cursors_->On()); });
    if (QMenu* scale = MenuTitled(menuBar(), tarvik_text::kMenuScale)) scale->addAction(cursors);
    const QList<QAction*> bar = toolBar_->actions();
    toolBar_->insertAction(bar.isEmpty() ? nullptr : bar.last(), cursors);  // before «Настройка...»
    if (QWidget* button = toolBar_->widgetForAction(cursors))
        button->setAccessibleName(cursors->toolTip());
}

// Takes the samples, channels, quantity and Y limits from what the window shows now. Only the size
// is the caller's, so a larger picture covers the same range of samples.
ChartPicture CMainFrame::ShownChart(QSize size) const {
    const GraphState& graph = session_->Graph();
    PictureRequest request;
    request.size = size;
    const SampleSpan visible = ChartCursors::VisibleSpan(*view_, graph);
    request.first = visible.first;
    request.last = visible.last;
    // Bit k stands for channel k + 1: a mask of 5 draws channels 1 and 3.
    request.channels = static_cast<std::uint32_t>(program_.enabledMask);
    request.yMin = graph.yMin;
    request.yMax = graph.yMax;
    std::copy(program_.colors.begin(), program_.colors.end(), request.colors.begin());
    return ChartPicture(session_->Doc(), session_->Derived(), graph.shown, request);
}

// Dismissing either dialog ends the command with nothing written.
void CMainFrame::OnSaveChartPicture() {
    const QString path =
        AskSaveFileName(Text(tarvik_text::kPicturePattern), Text(tarvik_text::kPictureSuffix));
    if (path.isEmpty()) return;
    CDlgPictureSize size(view_->viewport()->size(), this);
    if (RunModal(size) != QDialog::Accepted) return;
    // "run.svg" stays as it is, "run" becomes "run.png".
    const QString target =
        ChartPicture::KnownExtension(path) ? path : path + QStringLiteral(".png");
    // Save answers with an empty text on success, otherwise with the reason, which is shown to the
    // user.
    const QString failure = ShownChart(size.Size()).Save(target);
    if (!failure.isEmpty()) notice_.Show(tarvik_text::kPictureNotSaved + failure.toStdString());
}

void CMainFrame::OnCopyChart() {
    QApplication::clipboard()->setImage(ShownChart(view_->viewport()->size()).ToImage());
}
