/*
 * Checks a message pane with three lists in tabs by posting lines to a program state and calling
 * the pane's delivery tick by hand. A post stamps the line with the clock's time and queues it;
 * the tick moves what is waiting to the list of all messages and, for errors and warnings, to a
 * list of their own as well. Calling the tick directly keeps the results independent of real time.
 * The scrolling tests also show the pane and run the event loop before they read positions, since
 * the layout is not settled earlier.
 */
#include "outputwnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "outputlist.h"
#include "panetexts.h"
#include "programstate.h"
#include "qtestsupport.h"
#include "testsupport.h"

namespace {

using Severity = ProgramState::Severity;
// POSIX writes the zone with its sign turned round: MSK-3 is three hours ahead of UTC, so 06:05:03
// UTC reads 09:05:03. The expected lines below need this value and the zone together.
constexpr std::int64_t kFivePastNine = 1767333903;  // 2 January 2026 09:05:03 in MSK-3

// Takes the texts in row order, so one comparison covers the number of lines, their order and
// their wording.
QStringList Lines(const COutputList* list) {
    QStringList lines;
    for (int row = 0; row < list->count(); ++row) lines << list->item(row)->text();
    return lines;
}

// A fatal assertion leaves only this helper, not the test that called it: if the action is absent,
// the failure is recorded, nothing is dereferenced and the caller goes on.
void Trigger(COutputList* list, int command) {
    auto* action = Control<QAction>(*list, command);
    ASSERT_NE(action, nullptr) << command;
    action->trigger();
}

class OutputWnd : public testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the zone is set before a time is
    // formatted, and the clock exists before the state, the state before the pane. The state
    // follows later changes of clock.now.
    ScopedTimeZone zone{"MSK-3"};
    FakeClock clock{kFivePastNine};
    ProgramState state{clock};
    COutputWnd pane{state};

    // One line a tick, "line 0" ... .
    void Deliver(int count, Severity severity = Severity::Info) {
        // Numbering starts at 0 on each call, so a second call repeats earlier texts. A tick after
        // each post keeps one line waiting at a time.
        for (int i = 0; i < count; ++i) {
            state.Post(" line " + std::to_string(i), severity);
            pane.OnDeliveryTick();
        }
    }
};

TEST_F(OutputWnd, HasThreeTabsAtTheBottomWithTheirLists) {
    auto* tabs = Control<QTabWidget>(pane, pane_control::kMessageTabs);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
    ASSERT_EQ(tabs->count(), 3);
    const char* labels[] = {pane_text::kAllMessages, pane_text::kWarnings, pane_text::kErrors};
    const int numbers[] = {2, 3, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs->tabText(i), Q(labels[i]));
        // The object names are the numbers 2, 3 and 4 in tab order, and the accessible name
        // repeats the tab's label, so moving a tab means moving all three together.
        EXPECT_EQ(tabs->widget(i)->objectName(), QString::number(numbers[i]));
        EXPECT_EQ(tabs->widget(i)->accessibleName(), Q(labels[i]));
    }
    auto* timer = Control<QTimer>(pane, pane_control::kDeliveryTimer);
    ASSERT_NE(timer, nullptr);
    // In milliseconds. The pane has not been shown at this point, so the timer has to run from
    // construction on.
    EXPECT_EQ(timer->interval(), 300);
    EXPECT_TRUE(timer->isActive());
    const std::pair<int, const char*> commands[] = {
        {57634, pane_text::kCopy}, {57632, pane_text::kClear}, {149, pane_text::kHide}};
    for (const auto& [command, text] : commands) {
        auto* action = Control<QAction>(*pane.AllMessages(), command);
        ASSERT_NE(action, nullptr) << command;
        EXPECT_EQ(action->text(), Q(text));
    }
}

// Each severity reaches "Все Сообщения" and its own list, once.
struct SeverityCase {
    const char* name;
    Severity severity;
    // Lines expected in each severity's own list; both are 0 for Info, which reaches only the list
    // of all messages.
    int warnings;
    int errors;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SeverityCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const SeverityCase& severity, std::ostream* out) {
    *out << severity.name;
}

class OutputWndSeverity : public OutputWnd, public testing::WithParamInterface<SeverityCase> {};

TEST_P(OutputWndSeverity, DeliversOneLineToItsLists) {
    state.Post(" Ошибка при обращении к порту", GetParam().severity);
    pane.OnDeliveryTick();
    pane.OnDeliveryTick();  // the mark is down: nothing more

    // Of the two spaces after the time, one is the first character of the posted text and the
    // other comes from the stamp.
    const QString line = Q("09:05:03  Ошибка при обращении к порту");
    EXPECT_EQ(Lines(pane.AllMessages()), QStringList{line});
    EXPECT_EQ(pane.Warnings()->count(), GetParam().warnings);
    EXPECT_EQ(pane.Errors()->count(), GetParam().errors);
    EXPECT_FALSE(state.errorMark || state.warningMark || state.infoMark);
    EXPECT_EQ(state.pendingMessage, line.toStdString());  // delivery leaves it
}

// The name field becomes the end of the test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Severities, OutputWndSeverity,
                         testing::Values(SeverityCase{"Error", Severity::Error, 0, 1},
                                         SeverityCase{"Warning", Severity::Warning, 1, 0},
                                         SeverityCase{"Info", Severity::Info, 0, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

// Posts between two ticks wait in a queue: none replaces another.
TEST_F(OutputWnd, PostsWithinOneTickAreAllDeliveredInOrder) {
    state.Post(" Ошибка при обращении к порту", Severity::Error);
    // Moves the clock between the posts. The first line keeps 09:05:03 although all three are
    // delivered at 09:05:04, so the stamp is taken when a line is posted, not when it is
    // delivered.
    clock.now += 1;
    state.Post(" Мониторинг остановлен", Severity::Info);
    state.Post(" Канал3 выше предела", Severity::Warning);
    pane.OnDeliveryTick();
    pane.OnDeliveryTick();  // nothing waits any more

    const QString error = Q("09:05:03  Ошибка при обращении к порту");
    const QString warning = Q("09:05:04  Канал3 выше предела");
    EXPECT_EQ(Lines(pane.AllMessages()),
              (QStringList{error, Q("09:05:04  Мониторинг остановлен"), warning}));
    EXPECT_EQ(Lines(pane.Errors()), QStringList{error});
    EXPECT_EQ(Lines(pane.Warnings()), QStringList{warning});
    EXPECT_FALSE(state.errorMark || state.warningMark || state.infoMark);
}

// At the end, the lists follow the newest line; scrolled up, the reader's
// place is kept until they scroll back down.
TEST_F(OutputWnd, FollowsTheNewestLineUnlessScrolledUp) {
    pane.resize(400, 120);
    pane.show();
    Deliver(200);
    QCoreApplication::processEvents();  // lets the list lay its lines out
    COutputList* all = pane.AllMessages();
    ASSERT_EQ(all->count(), 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(all->item(i)->text().endsWith(QStringLiteral(" line %1").arg(i))) << i;
    QScrollBar* bar = all->verticalScrollBar();
    // Makes sure the lines overflow the low pane; with a maximum of 0 the checks of the bar's
    // position would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(all->viewport()->rect().contains(all->visualItemRect(all->item(199)).center()));

    bar->setValue(10);  // the user reads older lines
    Deliver(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 10);

    bar->setValue(bar->maximum());  // and comes back to the end
    Deliver(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    // 200 + 5 + 5 lines make 210, so the newest is row 209.
    EXPECT_TRUE(all->viewport()->rect().contains(all->visualItemRect(all->item(209)).center()));
}

// A line longer than the list, past short ones, is read to its end by
// scrolling sideways.
TEST_F(OutputWnd, ALongLineIsReadToItsEndBySidewaysScrolling) {
    pane.resize(300, 120);
    pane.show();
    Deliver(3);
    const std::string tail = "/home/user/share/doc/klv7306/Tarvik.pdf";
    state.Post(" Руководство не открыто: " + std::string(80, 'x') + tail, Severity::Error);
    pane.OnDeliveryTick();
    QCoreApplication::processEvents();
    COutputList* all = pane.AllMessages();
    QScrollBar* bar = all->horizontalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    bar->setValue(bar->maximum());
    // Row 3 comes after the three short lines. The rectangle is in viewport coordinates, so after
    // scrolling its left is negative, and left plus the text's width is where the text ends on
    // screen. That may pass the viewport's edge by 8 pixels at most; the check of the right side
    // makes sure the row was not scrolled out of sight.
    const QRect line = all->visualItemRect(all->item(3));
    EXPECT_LE(line.left() + all->fontMetrics().horizontalAdvance(all->item(3)->text()),
              all->viewport()->width() + 8);  // its end in view
    EXPECT_GT(line.right(), all->viewport()->width() / 2);
}

TEST_F(OutputWnd, RightClickOffersCopyClearAndHide) {
    pane.show();
    COutputList* errors = pane.Errors();
    QStringList offered;
    // Armed before the event is sent, because sendEvent returns only after the menu has closed.
    // Closing the menu here ends its loop; otherwise the test would hang.
    QTimer::singleShot(0, [&offered] {  // runs inside the menu's own loop
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(window);
            if (!menu || !menu->isVisible()) continue;
            for (const QAction* action : menu->actions())
                offered << (action->isSeparator() ? QStringLiteral("-") : action->text());
            menu->close();
        }
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            errors->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(errors->viewport(), &click);
    EXPECT_EQ(offered, (QStringList{Q(pane_text::kCopy), Q(pane_text::kClear), QStringLiteral("-"),
                                    Q(pane_text::kHide)}));
}

TEST_F(OutputWnd, CopyTakesTheSelectedLinesOrAllOfTheList) {
    Deliver(4, Severity::Error);
    COutputList* errors = pane.Errors();
    const QStringList lines = Lines(errors);

    // Nothing is selected yet, so all four lines are copied, with line breaks between them and
    // none after the last.
    Trigger(errors, pane_control::kCopyCommand);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines.join('\n'));

    errors->item(3)->setSelected(true);  // picked out of order
    errors->item(1)->setSelected(true);
    Trigger(errors, pane_control::kCopyCommand);
    // Row 3 was selected first, yet row 1 leads: the copy follows the list's order, not the order
    // of selection.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines[1] + '\n' + lines[3]);

    errors->item(3)->setSelected(false);
    // Takes the keyboard's way to the same copy, with only row 1 still selected.
    QTest::keyClick(errors, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines[1]);
}

TEST_F(OutputWnd, ClearEmptiesOnlyTheListShown) {
    Deliver(3, Severity::Error);
    Trigger(pane.Errors(), pane_control::kClearCommand);
    EXPECT_EQ(pane.Errors()->count(), 0);
    EXPECT_EQ(pane.AllMessages()->count(), 3);

    Deliver(1, Severity::Error);  // the cleared list goes on collecting
    EXPECT_EQ(pane.Errors()->count(), 1);
    // The list of all messages was not cleared, so it has 3 + 1 = 4 lines while the errors start
    // again from 0.
    EXPECT_EQ(pane.AllMessages()->count(), 4);
}

TEST_F(OutputWnd, HideAsksTheFrameAndLinesPostedMeanwhileAreKept) {
    QSignalSpy hideRequests(&pane, &COutputWnd::hideRequested);
    pane.show();
    Trigger(pane.Warnings(), pane_control::kHideCommand);
    // Only the spy listens to the signal here, so the test has to hide the pane itself next.
    EXPECT_EQ(hideRequests.count(), 1);

    pane.hide();  // as the frame does with the dock
    Deliver(2);
    pane.show();
    EXPECT_EQ(pane.AllMessages()->count(), 2);
}

}  // namespace
