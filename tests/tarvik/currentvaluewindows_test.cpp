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

// The session's newest sample as the windows read it: every channel
// measured at 0 but channel 4, which the instrument did not report.
class CurrentValueWindows : public ::testing::Test {
protected:
    CurrentValueWindows() {
        for (int k = 0; k < kChannelCount; ++k) Set(k + 1, 0.0);
        Set(4, std::nullopt);
    }
    // Channel 1..10 measured at temperature, or absent.
    void Set(int channel, std::optional<double> temperature, std::optional<double> humidity = {},
             std::optional<double> dewPoint = {}) {
        ChannelView& values = latest.channels[static_cast<std::size_t>(channel - 1)];
        values = ChannelView{};
        if (!temperature) return;
        values.reading = ChannelView::Reading::Measured;
        values.temperature = temperature;
        values.humidity = humidity;
        values.dewPoint = dewPoint;
    }
    SampleView latest;
    AcquisitionSettings settings;  // wet channel 10
};

TEST_F(CurrentValueWindows, TemperatureWindowShowsValuesOrOffAndFollowsOnTheNextTick) {
    CDlgTValue window(latest);
    EXPECT_EQ(window.windowTitle(), Q(text::kTemperatureTitle));
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(Box(window, 1), "0.000");  // before any reading
    EXPECT_EQ(Box(window, 4), Q(text::kChannelOff));
    EXPECT_EQ(Box(window, 10), "0.000");
    EXPECT_TRUE(Control<QLineEdit>(window, kFirstChannelBox)->isReadOnly());
    EXPECT_EQ(Control<QLineEdit>(window, kFirstChannelBox + 9)->accessibleName(), Q("Канал10"));
    EXPECT_EQ(Control<QPushButton>(window, kExit)->text(), Q(text::kExit));
    EXPECT_GT(window.font().pointSizeF(), QApplication::font().pointSizeF());

    Set(1, -12.3456);
    Set(4, 25.0);
    EXPECT_EQ(Box(window, 1), "0.000");  // not before the timer's tick
    window.Tick();
    EXPECT_EQ(Box(window, 1), "-12.346");
    EXPECT_EQ(Box(window, 4), "25.000");

    latest = SampleView{};  // a store cleared: no sample
    window.Tick();
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(Box(window, k), Q(text::kChannelOff)) << k;
}

TEST_F(CurrentValueWindows, HumidityWindowMarksTheWetChannelWhateverItsBit) {
    Set(10, std::nullopt);  // channel 10 off
    Set(1, 20.0, 57.971);
    CDlgRhValue window(latest, settings);
    EXPECT_EQ(window.windowTitle(), Q(text::kHumidityValuesTitle));
    EXPECT_EQ(Box(window, 1), "57.971");  // the humidities, not the temperatures
    EXPECT_EQ(Box(window, 4), Q(text::kChannelOff));
    EXPECT_EQ(Box(window, 10), Q(text::kWetChannel));

    settings.wetChannel = 0;  // a saved humidity dialog moves it
    window.Tick();
    EXPECT_EQ(Box(window, 1), Q(text::kWetChannel));
    EXPECT_EQ(Box(window, 10), Q(text::kChannelOff));
}

// A channel the sample gives no value of the quantity shows "—" as the
// statistics do: no humidity (no wet reading), no dew point at 0 %. The wet
// bulb has neither of its own and is marked in both windows; a held
// reading shows what is held.
TEST_F(CurrentValueWindows, AChannelWithoutAValueShowsTheDashAndTheWetBulbIsMarked) {
    Set(1, 20.0, 57.97, 11.484);
    Set(2, 40.0, 0.0);  // 0 %: no dew point
    Set(3, 21.0);       // no humidity
    Set(5, 19.5, 60.25, 11.6);
    latest.channels[4].reading = ChannelView::Reading::Held;
    Set(10, 15.0);
    CDlgRhValue humidity(latest, settings);
    CDlgTdValue dewPoint(latest, settings);
    EXPECT_EQ(dewPoint.windowTitle(), Q(text::kDewPointValuesTitle));
    const struct {
        int channel;
        const char* humidity;
        const char* dewPoint;
    } rows[] = {
        {1, "57.970", "11.484"}, {2, "0.000", "—"},
        {3, "—", "—"},           {4, text::kChannelOff, text::kChannelOff},
        {5, "60.250", "11.600"}, {10, text::kWetChannel, text::kWetChannel},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Box(humidity, row.channel), Q(row.humidity)) << row.channel;
        EXPECT_EQ(Box(dewPoint, row.channel), Q(row.dewPoint)) << row.channel;
    }
}

TEST_F(CurrentValueWindows, RefreshRunsEvery500MsWhileShown) {
    CDlgTValue window(latest);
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
    SampleView latest;
    CDlgTValue window(latest);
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
