// The alarm limits in the window: the limits dialog and the pane's group,
// the warning lines and red rows a crossing brings, the chart's limit lines
// and the lines kept beside the journal for a restored session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "alarmjournal.h"
#include "chartgeometry.h"
#include "dlgcurrentvalues.h"
#include "dlglimits.h"
#include "fakeserialline.h"
#include "graphstate.h"
#include "gridproperties.h"
#include "instrumentresponder.h"
#include "limitproperties.h"
#include "livepublisher.h"
#include "measuringsession.h"
#include "outputlist.h"
#include "outputwnd.h"
#include "programstate.h"
#include "propertieswnd.h"
#include "psychrometry.h"
#include "qtestsupport.h"
#include "tarvikdoc.h"
#include "tarvikview.h"
#include "testsupport.h"
#include "windowalarms.h"

namespace {

namespace fs = std::filesystem;
using namespace alarm_limits;

QStringList Lines(const COutputList* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

LimitsSettings ReadBack() {
    LimitsSettings read;
    const FileResult result = ReadLimitsFile(kLimitsFile, false, read);
    EXPECT_TRUE(result.ok) << result.message;
    return read;
}

// The window's alarms on a session that a scripted instrument feeds: the
// session weighs each stored sample, the window tells what it changed.
class AlarmWindowTest : public testing::Test {
protected:
    AlarmWindowTest() {
        alarms.bell = [this] { ++bells; };
        alarms.notify = [this](const QString& summary, const QString& body) {
            notifications << summary + " | " + body;
        };
        QObject::connect(&alarms, &WindowAlarms::posted, &pane, &COutputWnd::OnDeliveryTick);
        session.Settings().wetChannel = 9;
        EXPECT_TRUE(session.Start());
    }
    void SetLimits(int channel, const ChannelLimits& limits) {
        LimitsSettings settings = alarms.Settings();
        settings.channels[static_cast<std::size_t>(channel)] = limits;
        ASSERT_EQ(alarms.Apply(settings), "");
    }
    // One stored sample: channel 3 at temperature (none: not reported, or
    // NaN: refused, its value held), the wet bulb (channel 10) at wet.
    void Store(std::optional<float> temperature, float wet = 5.0f) {
        sim::Readings readings;
        readings[2] = temperature;
        readings[9] = wet;
        sim::Options options;
        options.readings = {readings};
        line.responder = InstrumentResponder(options);
        const int target = session.Doc().SampleCount() + 1;
        for (int i = 0; i < 40 && session.Doc().SampleCount() < target; ++i) session.Tick();
        ASSERT_EQ(session.Doc().SampleCount(), target);
    }
    QLineEdit* LimitBox(const QDialog& dialog, int channel, int column) {
        return Control<QLineEdit>(
            dialog, limits_control::kFirstRow + limits_control::kRowStep * (channel - 1) + column);
    }

    ScopedTimeZone zone{"MSK-3"};
    TempWorkDir work;             // Limits.ini lands here
    FakeClock clock{1767333930};  // 2 January 2026 09:05:30 in MSK-3
    ProgramState program{clock};
    RecordingNotice notice;
    COutputWnd pane{program};
    ProgramState runProgram{clock};  // the run's own lines, kept off the pane
    FakeSerialLine line;
    MeasuringSession session{runProgram, line, notice, clock};
    WindowAlarms alarms{program, session, kLimitsFile};
    int bells = 0;
    QStringList notifications;
};

struct RefusedPair {
    int column;  // 1, 2: temperature low, high; 3, 4: humidity
    const char* low;
    const char* high;
    const char* message;
};

// A pair that is no range is refused with the channel named; the dialog
// stays open and nothing is written.
TEST_F(AlarmWindowTest, LimitsDialogRefusesAPairThatIsNoRange) {
    const RefusedPair cases[] = {
        {1, "30", "30,0", "Канал3: верхний предел температуры должен быть больше нижнего"},
        {1, "31.5", "30", "Канал3: верхний предел температуры должен быть больше нижнего"},
        {3, "70", "60,5", "Канал3: верхний предел влажности должен быть больше нижнего"},
        {1, "abc", "", "Канал3: неверный нижний предел температуры «abc»"},
        {3, "", "1e3", "Канал3: неверный верхний предел влажности «1e3»"},
        // Limits no reading can cross.
        {3, "", "100,5", "Канал3: верхний предел влажности «100,5» вне диапазона от 0 до 100 %"},
        {3, "-0,1", "", "Канал3: нижний предел влажности «-0,1» вне диапазона от 0 до 100 %"},
        {1, "-1000", "",
         "Канал3: нижний предел температуры «-1000» вне диапазона от -1000 до 5000 °C, границы "
         "не включая"},
        {1, "", "5000",
         "Канал3: верхний предел температуры «5000» вне диапазона от -1000 до 5000 °C, границы "
         "не включая"},
    };
    for (const RefusedPair& pair : cases) {
        SCOPED_TRACE(pair.message);
        CDlgLimits dialog(alarms, notice);
        dialog.show();
        LimitBox(dialog, 3, pair.column)->setText(Q(pair.low));
        LimitBox(dialog, 3, pair.column + 1)->setText(Q(pair.high));
        Control<QPushButton>(dialog, limits_control::kSave)->click();
        ASSERT_FALSE(notice.texts.empty());
        EXPECT_EQ(notice.texts.back(), pair.message);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(fs::exists(kLimitsFile));
    }
    EXPECT_EQ(notice.texts.size(), std::size(cases));
}

TEST_F(AlarmWindowTest, LimitsDialogSavesCommaAndPointAlikeAndShowsThemAgain) {
    {
        CDlgLimits dialog(alarms, notice);
        dialog.show();
        Control<QCheckBox>(dialog, limits_control::kFirstRow + 2 * limits_control::kRowStep)
            ->setChecked(true);
        LimitBox(dialog, 3, 1)->setText("-5,5");
        LimitBox(dialog, 3, 2)->setText(" 30.25 ");
        LimitBox(dialog, 3, 4)->setText("60,5");
        Control<QLineEdit>(dialog, limits_control::kTemperatureHysteresis)->setText("1,5");
        Control<QPushButton>(dialog, limits_control::kSave)->click();
        EXPECT_TRUE(notice.texts.empty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    LimitsSettings expected;
    expected.channels[2] = {true, {-5.5, 30.25}, {std::nullopt, 60.5}};
    expected.hysteresis.temperature = 1.5;
    EXPECT_EQ(ReadBack(), expected);
    EXPECT_EQ(alarms.Settings(), expected);

    CDlgLimits again(alarms, notice);
    EXPECT_EQ(LimitBox(again, 3, 1)->text(), "-5,5");
    EXPECT_EQ(LimitBox(again, 3, 2)->text(), "30,25");
    EXPECT_EQ(LimitBox(again, 3, 3)->text(), "");
    EXPECT_EQ(Control<QLineEdit>(again, limits_control::kTemperatureHysteresis)->text(), "1,5");
    EXPECT_TRUE(Control<QCheckBox>(again, limits_control::kFirstRow + 2 * limits_control::kRowStep)
                    ->isChecked());
}

// The pane's group is edited as the dialog is: a good edit is saved and in
// force, a bad one refused with the dialog's message and taken back, and a
// change made in the dialog shows on the next tick.
TEST_F(AlarmWindowTest, PaneGroupEditsLimitsAsTheDialogDoes) {
    CPropertiesWnd properties(program);
    properties.AttachLimits(alarms, notice);
    CLimitProperties& rows = *properties.LimitProperties();
    EXPECT_EQ(rows.TemperatureProperty(3)->Value(), "");
    EXPECT_EQ(rows.EnabledProperty(3)->Value(), "Отключены");

    rows.EnabledProperty(3)->SetValue("Включены");
    rows.TemperatureProperty(3)->SetValue("10; 30.5");
    rows.HumidityProperty(3)->SetValue(";60");
    properties.OnSyncTick();
    const ChannelLimits saved{true, {10, 30.5}, {std::nullopt, 60}};
    LimitsSettings expected;
    expected.channels[2] = saved;
    EXPECT_EQ(alarms.Settings(), expected);
    EXPECT_EQ(ReadBack(), expected);
    EXPECT_EQ(rows.TemperatureProperty(3)->Value(), "10; 30,5");
    EXPECT_EQ(rows.HumidityProperty(3)->Value(), "; 60");

    for (const char* bad : {"30; 30", "30"}) {
        rows.TemperatureProperty(3)->SetValue(bad);
        properties.OnSyncTick();
        EXPECT_EQ(rows.TemperatureProperty(3)->Value(), "10; 30,5") << bad;
    }
    EXPECT_EQ(notice.texts, (std::vector<std::string>{
                                "Канал3: верхний предел температуры должен быть больше нижнего",
                                "Канал3: укажите пределы как «нижний; верхний»"}));
    EXPECT_EQ(alarms.Settings(), expected);

    {
        CDlgLimits dialog(alarms, notice);
        LimitBox(dialog, 3, 2)->setText("35");
        dialog.OnSave();
    }
    properties.OnSyncTick();
    EXPECT_EQ(rows.TemperatureProperty(3)->Value(), "10; 35");
}

// Above the limit: one warning line, a red row, one notification and one
// bell; back inside by the hysteresis: "в норме", the row as before.
TEST_F(AlarmWindowTest, ACrossingPostsAWarningTurnsTheRowRedAndItsReturnSaysSo) {
    CDlgTValue window(session.LatestView());
    window.SetAlarmSource(
        [this](int channel) { return alarms.InAlarm(channel, Quantity::Temperature); });
    QLineEdit* row3 = Control<QLineEdit>(window, currentvalue_control::kFirstChannelBox + 2);
    const QColor normal = row3->palette().color(QPalette::Text);
    ASSERT_NE(normal, QColor(Qt::red));

    Store(31.25f);  // no limits yet: nothing
    EXPECT_EQ(pane.AllMessages()->count(), 0);

    SetLimits(2, {true, {std::nullopt, 30.0}, {}});
    Store(31.25f);
    ASSERT_EQ(pane.Warnings()->count(), 1);
    EXPECT_EQ(pane.Warnings()->item(0)->text(),
              "09:05:30 Канал3: температура 31,25 выше предела 30,00");
    window.Tick();
    EXPECT_EQ(row3->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_NE(Control<QLineEdit>(window, currentvalue_control::kFirstChannelBox + 1)
                  ->palette()
                  .color(QPalette::Text),
              QColor(Qt::red));
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(notifications,
              QStringList{"Tarvik: тревога | Канал3: температура 31,25 выше предела 30,00"});

    Store(29.6f);  // inside the hysteresis band: still above
    Store({});     // the reading lost: said once
    Store({});
    Store(29.40f);  // back
    EXPECT_EQ(Lines(pane.Warnings()),
              (QStringList{"09:05:30 Канал3: температура 31,25 выше предела 30,00",
                           "09:05:30 Канал3: нет показания температуры, тревога остаётся",
                           "09:05:30 Канал3: температура 29,40 в норме"}));
    window.Tick();
    EXPECT_EQ(row3->palette().color(QPalette::Text), normal);
    EXPECT_EQ(bells, 1);  // rung for an alarm only
    EXPECT_EQ(notifications.size(), 3);

    // After "Сброс" an alarm still standing is told anew.
    Store(31.0f);
    alarms.Reset();
    EXPECT_FALSE(alarms.InAlarm(2, Quantity::Temperature));
    Store(31.0f);
    EXPECT_TRUE(alarms.InAlarm(2, Quantity::Temperature));
    EXPECT_EQ(pane.Warnings()->count(), 5);
    EXPECT_EQ(bells, 3);
}

// The session weighs each sample once, for the window and every other view
// alike: the window's lines and red rows and the live service's states come
// from that one weighing. A refused reading is held in the store, no
// measurement: a channel in alarm whose reading is refused is told as lost,
// as the tool tells it (the window once weighed the held value instead).
TEST_F(AlarmWindowTest, TheSessionWeighsOnceForTheWindowAndTheLiveService) {
    web::SnapshotBoard board;
    web::LivePublisher publisher(session, runProgram, board, {"COM1"});
    CDlgTValue window(session.LatestView());
    window.SetAlarmSource(
        [this](int channel) { return alarms.InAlarm(channel, Quantity::Temperature); });
    QLineEdit* row3 = Control<QLineEdit>(window, currentvalue_control::kFirstChannelBox + 2);
    SetLimits(2, {true, {std::nullopt, 30.0}, {}});
    const struct {
        std::optional<float> reading;
        ChannelView::Reading seen;
        State state;
        int lines;  // warnings so far
    } samples[] = {
        {31.25f, ChannelView::Reading::Measured, State::Above, 1},
        {std::nanf(""), ChannelView::Reading::Held, State::Above, 2},  // 31.25 held
        {std::nanf(""), ChannelView::Reading::Held, State::Above, 2},  // lost: said once
        {29.0f, ChannelView::Reading::Measured, State::Normal, 3},
    };
    for (const auto& sample : samples) {
        Store(sample.reading);
        const ChannelView& channel = session.LatestView()[2];
        EXPECT_EQ(channel.reading, sample.seen);
        EXPECT_EQ(channel.temperatureAlarm, sample.state);
        EXPECT_EQ(alarms.InAlarm(2, Quantity::Temperature), sample.state != State::Normal);
        EXPECT_EQ(board.Latest()->channels[2].temperatureAlarm,
                  web::LivePublisher::LevelOf(sample.state));
        window.Tick();
        EXPECT_EQ(row3->palette().color(QPalette::Text) == QColor(Qt::red),
                  sample.state != State::Normal);
        EXPECT_EQ(pane.Warnings()->count(), sample.lines);
    }
    EXPECT_EQ(Lines(pane.Warnings()),
              (QStringList{"09:05:30 Канал3: температура 31,25 выше предела 30,00",
                           "09:05:30 Канал3: нет показания температуры, тревога остаётся",
                           "09:05:30 Канал3: температура 29,00 в норме"}));
    EXPECT_EQ(window.ChannelText(3), "29.000");
}

TEST_F(AlarmWindowTest, HumidityBelowItsLimitIsWarnedOfInTheHumidityWindow) {
    CDlgRhValue window(session.LatestView(), session.Settings());
    window.SetAlarmSource(
        [this](int channel) { return alarms.InAlarm(channel, Quantity::Humidity); });
    SetLimits(2, {true, {}, {40.0, std::nullopt}});
    Store(20.0f, 12.0f);
    ASSERT_NEAR(psychrometry::RelativeHumidity(20.0, 12.0, {0.7, 1000.0, false}), 36.04, 0.005);
    EXPECT_EQ(Lines(pane.Warnings()),
              QStringList{"09:05:30 Канал3: влажность 36,04 ниже предела 40,00"});
    window.Tick();
    EXPECT_EQ(Control<QLineEdit>(window, currentvalue_control::kFirstChannelBox + 2)
                  ->palette()
                  .color(QPalette::Text),
              QColor(Qt::red));
}

// Limits.ini at start: read when good; a bad one is a warning line and no
// limits at all.
TEST_F(AlarmWindowTest, LimitsFileIsReadAtStartAndABadOneLeavesNoLimits) {
    std::ofstream(kLimitsFile) << "[Channel3]\nEnabled=1\nTemperatureHigh=30,5\n";
    alarms.Load();
    EXPECT_TRUE(alarms.Settings().channels[2].enabled);
    EXPECT_EQ(alarms.Settings().channels[2].temperature.high, 30.5);
    EXPECT_EQ(pane.AllMessages()->count(), 0);

    std::ofstream(kLimitsFile) << "[Channel3]\nEnabled=1\nTemperatureLow=40\nTemperatureHigh=30\n";
    alarms.Load();
    EXPECT_EQ(alarms.Settings(), LimitsSettings());
    ASSERT_EQ(pane.Warnings()->count(), 1);
    EXPECT_TRUE(pane.Warnings()->item(0)->text().contains("Пределы каналов не действуют: "))
        << pane.Warnings()->item(0)->text().toStdString();

    // Limits that can never fire: read as they are, and a warning says so.
    std::ofstream(kLimitsFile) << "[Channel3]\nEnabled=0\nTemperatureHigh=30\n"
                                  "[Channel5]\nHumidityLow=20\n[Channel6]\nEnabled=1\n";
    alarms.Load();
    EXPECT_EQ(alarms.Settings().channels[2].temperature.high, 30.0);
    ASSERT_EQ(pane.Warnings()->count(), 2);
    EXPECT_TRUE(
        pane.Warnings()->item(1)->text().endsWith("Пределы каналов 3, 5 заданы, но не включены"))
        << pane.Warnings()->item(1)->text().toStdString();
}

// The warnings are kept beside the journal as posted; a later program that
// restores that journal shows the very same lines and keeps them beside
// its own journal.
TEST_F(AlarmWindowTest, ARestoredSessionShowsTheSameWarnings) {
    const std::string crashed = (work.Path() / "crashed.journal").string();
    alarms.journalPath = [crashed] { return crashed; };
    SetLimits(2, {true, {std::nullopt, 30.0}, {}});
    Store(31.25f);
    clock.now += 65;
    Store(29.0f);
    const QStringList shown = Lines(pane.Warnings());
    ASSERT_EQ(shown.size(), 2);
    // Kept with the date, which the pane's time of day does not tell.
    EXPECT_EQ(alarm_journal::Read(crashed),
              (std::vector<std::string>{"2026-01-02 " + shown[0].toStdString(),
                                        "2026-01-02 " + shown[1].toStdString()}));

    FakeClock laterClock{clock.now + 3600};
    ProgramState later{laterClock};
    COutputWnd laterPane(later);
    MeasuringSession laterSession(runProgram, line, notice, laterClock);
    WindowAlarms laterAlarms(later, laterSession, kLimitsFile);
    QObject::connect(&laterAlarms, &WindowAlarms::posted, &laterPane, &COutputWnd::OnDeliveryTick);
    const std::string own = (work.Path() / "own.journal").string();
    laterAlarms.journalPath = [own] { return own; };
    later.Post("Восстановлены измерения", ProgramState::Severity::Info);
    laterAlarms.ShowRestored(crashed);
    EXPECT_EQ(Lines(laterPane.Warnings()), shown);
    EXPECT_EQ(laterPane.AllMessages()->count(), 3);  // the restore's own line first
    EXPECT_EQ(alarm_journal::Read(own), alarm_journal::Read(crashed));
}

// The chart: dashed lines in the channel's colour at the rows the value
// arithmetic gives, inside the plot only, for the quantity shown.
class LimitLineTest : public testing::Test {
protected:
    LimitLineTest() : view(doc, derived, graph, program) {
        program.colors = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF,
                          0xFFFF00, 0x000080, 0x008000, 0x800000, 0x808080};
        program.enabledMask = 0b11;
        limits.channels[0] = {true, {10.0, 25.0}, {40.0, 80.0}};
        limits.channels[1] = {false, {std::nullopt, 50.0}, {}};  // limits off: no line
        view.SetLimits(&limits);
        view.resize(800, kH);
        view.show();
        QApplication::processEvents();
    }
    QImage Render() {
        QApplication::processEvents();
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The row a curve's value takes.
    int Row(double value) const {
        const chart::ValueScale scale = chart::MakeValueScale(graph.yMax, graph.yMin, kH);
        EXPECT_EQ(chart::LimitRow(value, scale), chart::ValueY(value, scale)) << value;
        return chart::ValueY(value, scale);
    }
    // The x of every pixel of colour in row y.
    static std::vector<int> Coloured(const QImage& image, int y, QRgb colour) {
        std::vector<int> xs;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) xs.push_back(x);
        return xs;
    }

    static constexpr int kH = 640;
    CTarvikDoc doc;
    GraphState graph;
    ProgramState program;
    LimitsSettings limits;
    DerivedSeries derived{doc};
    CTarvikView view;
};

TEST_F(LimitLineTest, DashesStandAtTheLimitsRowsInsideThePlot) {
    const QImage image = Render();
    const QRgb red = qRgb(255, 0, 0);                     // channel 1, COLORREF 0x0000FF
    const int right = view.PlotWidth() - chart::kMargin;  // the time axis' end
    ASSERT_GT(right, 200);
    for (double value : {10.0, 25.0}) {
        const int y = Row(value);
        const std::vector<int> xs = Coloured(image, y, red);
        ASSERT_FALSE(xs.empty()) << value;
        EXPECT_EQ(xs.front(), chart::kMargin + 1);  // the value axis keeps its pixel
        EXPECT_LT(xs.back(), std::min(right, image.width()));
        for (int x : xs) EXPECT_LT((x - chart::kMargin - 1) % 10, 6) << x;  // 4 off between
        // Dashes of six; only the last may be cut by the plot's end.
        std::vector<int> dashes;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            if (i == 0 || xs[i] != xs[i - 1] + 1)
                dashes.push_back(1);
            else
                ++dashes.back();
        }
        ASSERT_GT(dashes.size(), 10u);
        for (std::size_t i = 0; i + 1 < dashes.size(); ++i) EXPECT_EQ(dashes[i], 6) << i;
        EXPECT_TRUE(Coloured(image, y - 1, red).empty());  // one pixel thin
        EXPECT_TRUE(Coloured(image, y + 1, red).empty());
        EXPECT_EQ(image.pixel(chart::kMargin, y), qRgb(0, 0, 0));
    }
    // Nothing else of channel 1 or 2's colour: the humidity limits wait for
    // the humidity mode, channel 2's are off.
    int redRows = 0;
    for (int y = 0; y < image.height(); ++y)
        if (!Coloured(image, y, red).empty()) ++redRows;
    EXPECT_EQ(redRows, 2);
    for (int y = 0; y < image.height(); ++y)
        EXPECT_TRUE(Coloured(image, y, qRgb(0, 255, 0)).empty());

    view.Show(ShownQuantity::Humidity);
    const QImage humidity = Render();
    EXPECT_TRUE(Coloured(humidity, Row(25.0), red).empty());
    EXPECT_FALSE(Coloured(humidity, Row(80.0), red).empty());
    EXPECT_FALSE(Coloured(humidity, Row(40.0), red).empty());
}

TEST_F(LimitLineTest, ALimitOffTheScaleOrAChannelNotDrawnHasNoLine) {
    limits.channels[0].temperature = {-60.0, 120.0};  // both beyond -50 … 100
    view.viewport()->update();
    const QImage image = Render();
    for (int y = 0; y < image.height(); ++y)
        EXPECT_TRUE(Coloured(image, y, qRgb(255, 0, 0)).empty()) << y;
    limits.channels[0].temperature = {10.0, 25.0};
    program.enabledMask = 0b10;
    view.viewport()->update();
    EXPECT_TRUE(Coloured(Render(), Row(25.0), qRgb(255, 0, 0)).empty());
}

}  // namespace
