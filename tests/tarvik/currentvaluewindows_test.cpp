#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "dialogtexts.h"
#include "dlgcurrentvalues.h"
#include "qtestsupport.h"

namespace {

namespace text = dialog_text;
using namespace currentvalue_control;

QString Box(const QDialog& window, int channel) {
    return Control<QLineEdit>(window, kFirstChannelBox + channel - 1)->text();
}

// Readings as the acquisition keeps them; no reading yet, channel 4 off.
class CurrentValueWindows : public ::testing::Test {
protected:
    CurrentValueWindows() { readings.presentMask = 0x3FF & ~(1u << 3); }
    Readings readings;
    AcquisitionSettings settings;  // wet channel 10
};

TEST_F(CurrentValueWindows, TemperatureWindowShowsValuesOrOffAndFollowsOnTheNextTick) {
    CDlgTValue window(readings);
    EXPECT_EQ(window.windowTitle(), Q(text::kTemperatureTitle));
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(Box(window, 1), "0.000");  // before any reading
    EXPECT_EQ(Box(window, 4), Q(text::kChannelOff));
    EXPECT_EQ(Box(window, 10), "0.000");
    EXPECT_TRUE(Control<QLineEdit>(window, kFirstChannelBox)->isReadOnly());
    EXPECT_EQ(Control<QLineEdit>(window, kFirstChannelBox + 9)->accessibleName(), Q("Канал10"));
    EXPECT_EQ(Control<QPushButton>(window, kExit)->text(), Q(text::kExit));
    EXPECT_GT(window.font().pointSizeF(), QApplication::font().pointSizeF());

    readings.currentTemperatures[0] = -12.3456;
    readings.currentTemperatures[3] = 25.0;
    readings.presentMask = 0x3FF;
    EXPECT_EQ(Box(window, 1), "0.000");  // not before the timer's tick
    window.Tick();
    EXPECT_EQ(Box(window, 1), "-12.346");
    EXPECT_EQ(Box(window, 4), "25.000");

    readings.presentMask = 0;
    window.Tick();
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(Box(window, k), Q(text::kChannelOff)) << k;
}

TEST_F(CurrentValueWindows, HumidityWindowMarksTheWetChannelWhateverItsBit) {
    readings.presentMask =
        static_cast<std::uint16_t>(readings.presentMask & ~(1u << 9));  // channel 10 off
    readings.currentHumidities[0] = 57.971;
    readings.currentTemperatures[0] = 20.0;
    CDlgRhValue window(readings, settings);
    EXPECT_EQ(window.windowTitle(), Q(text::kHumidityValuesTitle));
    EXPECT_EQ(Box(window, 1), "57.971");  // the humidities, not the temperatures
    EXPECT_EQ(Box(window, 4), Q(text::kChannelOff));
    EXPECT_EQ(Box(window, 10), Q(text::kWetChannel));

    settings.wetChannel = 0;  // a saved humidity dialog moves it
    window.Tick();
    EXPECT_EQ(Box(window, 1), Q(text::kWetChannel));
    EXPECT_EQ(Box(window, 10), Q(text::kChannelOff));
}

TEST_F(CurrentValueWindows, RefreshRunsEvery500MsWhileShown) {
    CDlgTValue window(readings);
    auto* timer = window.findChild<QTimer*>(QString::number(kTimer));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), kTickMs);
    window.show();
    EXPECT_TRUE(timer->isActive());
    window.close();
    EXPECT_FALSE(timer->isActive());
}

// Each way of closing hides the window, stops its refresh and tells the owner once.
class CurrentValueWindowClosing : public ::testing::TestWithParam<int> {};

TEST_P(CurrentValueWindowClosing, EmitsClosedOnce) {
    Readings readings;
    CDlgTValue window(readings);
    int closed = 0;
    QObject::connect(&window, &CurrentValueWindow::closed, [&] { ++closed; });
    window.show();
    switch (GetParam()) {
        case 0:
            Control<QPushButton>(window, kExit)->click();
            break;
        case 1: {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&window, &escape);
            break;
        }
        default:
            window.close();  // the close box
    }
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(window.findChild<QTimer*>(QString::number(kTimer))->isActive());
}

INSTANTIATE_TEST_SUITE_P(ExitEscapeCloseBox, CurrentValueWindowClosing, ::testing::Values(0, 1, 2));

}  // namespace
