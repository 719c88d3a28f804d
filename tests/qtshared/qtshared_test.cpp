#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "messageboxnotice.h"
#include "qtestsupport.h"
#include "qttranslations.h"
#include "runtimer.h"
#include "testsupport.h"

namespace {

TEST(QtTranslations, QtsOwnButtonsSpeakRussian) {
    ASSERT_TRUE(InstallQtTranslations(*qApp));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), Q("Отмена"));
}

// A run that ends on its third tick and shows a box as it ends.
struct ThreeTickRun {
    int ticks = 0;
    bool Busy() const { return ticks < 3; }
};

TEST(RunTimer, StopsOnTheTickThatEndsTheRunAndBeforeTheBox) {
    QObject owner;
    ThreeTickRun run;
    RecordingNotice shown;
    RunTimer* timer = nullptr;
    bool activeWhenShown = true;
    BeforeBoxNotice notice(shown, [&] {
        timer->StopIfIdle();
        activeWhenShown = timer->IsActive();
    });
    timer = new RunTimer(
        100, 100,
        [&] {
            if (++run.ticks == 3) notice.Show("end");
        },
        [&] { return run.Busy(); }, &owner);
    int refreshed = 0;
    QObject::connect(timer, &RunTimer::ticked, [&] { ++refreshed; });

    timer->Start();
    auto* qtimer = Control<QTimer>(owner, 100);
    ASSERT_NE(qtimer, nullptr);
    EXPECT_EQ(qtimer->interval(), 100);
    timer->Tick();
    timer->Tick();
    EXPECT_TRUE(timer->IsActive());
    timer->Tick();
    EXPECT_FALSE(timer->IsActive());
    EXPECT_FALSE(activeWhenShown);
    EXPECT_EQ(shown.texts, std::vector<std::string>{"end"});
    EXPECT_EQ(refreshed, 3);
}

}  // namespace
