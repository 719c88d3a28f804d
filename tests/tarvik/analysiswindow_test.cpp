// The analysis of what was measured through the real main window: the
// measuring cursors over a scrolling chart, the statistics pane's ranges and
// its copy, the chart saved as a picture and put on the clipboard.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "analysistexts.h"
#include "chartcursors.h"
#include "commandtable.h"
#include "fakeserialline.h"
#include "measurementfile.h"
#include "qtestsupport.h"
#include "statisticspane.h"
#include "tarviktexts.h"
#include "tarvikview.h"
#include "testframe.h"
#include "testsupport.h"

namespace {

using namespace tarvik_command;

constexpr std::int64_t kStart = 1767333930;  // 2 January 2026 09:05:30 in MSK-3
constexpr int kSamples = 3000;

// A sample a minute, with an hour missing after sample 1500 (an archive read
// into a file): times come from the stamps, never from index x period.
std::int32_t StampOf(int i) {
    return static_cast<std::int32_t>(kStart + 60 * i + (i > 1500 ? 3600 : 0));
}

class AnalysisWindowTest : public ::testing::Test {
protected:
    AnalysisWindowTest() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((work.Path() / "config").string()));
        MakeFrame();
    }

    void MakeFrame() {
        frame = std::make_unique<TestFrame>(program, line, notice, clock);
        frame->resize(1200, 800);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    // Channel 1 climbs 0.5 a sample; channel 2 holds 10 with a gap at 20.
    void FillStore() {
        CTarvikDoc& doc = frame->Session().Doc();
        for (int i = 0; i < kSamples; ++i) {
            doc.SetTimeStamp(i, StampOf(i));
            doc.Temperatures(0)[i] = 0.5 * i;
            doc.Temperatures(1)[i] = i == 20 ? CTarvikDoc::kNoValue : 10.0;
        }
        doc.SetSampleCount(kSamples);
        program.enabledMask = 0x3;
        program.settingsChanged = true;  // the properties pane takes the mask, not the other way
        frame->View()->OnFileOpened();
        QApplication::processEvents();
    }

    QAction* Action(int number) const {
        return frame->findChild<QAction*>(QString::number(number));
    }
    QScrollBar* ScrollBar() const { return frame->View()->horizontalScrollBar(); }
    QString Cell(int row, int column) const {
        return frame->StatisticsPane()->Table()->item(row, column)->text();
    }

    ScopedTimeZone zone{"MSK-3"};
    TempWorkDir work;
    ScopedEnv state{"XDG_STATE_HOME", (work.Path() / "state").c_str()};
    RecordingNotice notice;
    FakeClock clock{kStart};
    ProgramState program{clock};
    FakeSerialLine line;
    std::unique_ptr<TestFrame> frame;
};

TEST_F(AnalysisWindowTest, CursorsStayOnTheirSamplesAsTheChartScrollsAndReadTheStamps) {
    FillStore();
    ScrollBar()->setValue(0);
    ChartCursors& cursors = *frame->Cursors();
    const SampleSpan visible = ChartCursors::VisibleSpan(*frame->View(), frame->Session().Graph());
    Action(kCursors)->trigger();
    ASSERT_TRUE(cursors.On());
    const int span = visible.last - visible.first;
    EXPECT_EQ(cursors.A(), visible.first + span / 3);
    EXPECT_EQ(cursors.B(), visible.first + 2 * span / 3);

    // Across the missing hour: B - A in value and by the stamps' own times.
    cursors.Place(1490, 1510);
    const QStringList before = cursors.ReadoutLines();
    ASSERT_EQ(before.size(), 4);  // heading, two channels, Δt
    // 10 after 20 samples taking 20 minutes and the hour: 0.125 a minute.
    EXPECT_EQ(before[1].simplified(), "Канал1 745,00 755,00 +10,00 +0,12");
    EXPECT_EQ(before[2].simplified(), "Канал2 10,00 10,00 +0,00 +0,00");
    EXPECT_EQ(before[3], "Δt 01:20:00");

    const int x = cursors.ViewportX(1490);
    ScrollBar()->setValue(ScrollBar()->value() + 400);
    EXPECT_EQ(cursors.A(), 1490);
    EXPECT_EQ(cursors.ViewportX(1490), x - 400);
    EXPECT_EQ(cursors.ReadoutLines(), before);  // still listed, off screen or not

    // The arrow keys move the selected cursor a sample a step.
    QTest::keyClick(frame->View(), Qt::Key_B);
    QTest::keyClick(frame->View(), Qt::Key_Left);
    EXPECT_EQ(cursors.B(), 1509);
    QTest::keyClick(frame->View(), Qt::Key_A);
    QTest::keyClick(frame->View(), Qt::Key_Right);
    EXPECT_EQ(cursors.A(), 1491);

    // A cursor on a gap lists no value and no difference for that channel.
    cursors.Place(20, 21);
    EXPECT_EQ(cursors.ReadoutLines()[2].simplified(), "Канал2 — 10,00 — —");
    // A change too small to show reads +0,00, not -0,00.
    frame->Session().Doc().Temperatures(1)[31] = 9.998;
    cursors.Place(30, 31);
    EXPECT_EQ(cursors.ReadoutLines()[2].simplified(), "Канал2 10,00 10,00 +0,00 +0,00");

    // «Сброс» turns them off, and so does an opened file.
    Action(kReset)->trigger();
    EXPECT_FALSE(cursors.On());
    EXPECT_FALSE(Action(kCursors)->isChecked());
    Action(kCursors)->trigger();
    ASSERT_TRUE(
        measurement_file::Save((work.Path() / "f.kr").string(), frame->Session().Doc(), 0x3).ok);
    frame->OpenMeasurements(QString::fromStdString((work.Path() / "f.kr").string()));
    EXPECT_FALSE(cursors.On());
}

// While measuring, the chart shows room for samples still to come: the
// cursors turned on stand on samples that are there.
TEST_F(AnalysisWindowTest, CursorsTurnedOnStandOnStoredSamples) {
    FillStore();
    frame->Session().Doc().SetSampleCount(31);
    ScrollBar()->setValue(0);
    ChartCursors& cursors = *frame->Cursors();
    ASSERT_GT(ChartCursors::VisibleSpan(*frame->View(), frame->Session().Graph()).last, 30);
    Action(kCursors)->trigger();
    EXPECT_EQ(cursors.A(), 10);
    EXPECT_EQ(cursors.B(), 20);
    EXPECT_EQ(cursors.ReadoutLines()[1].simplified(), "Канал1 5,00 10,00 +5,00 +0,50");
}

TEST_F(AnalysisWindowTest, DraggingACursorMovesItToTheSampleUnderTheMouse) {
    FillStore();
    ScrollBar()->setValue(0);
    Action(kCursors)->trigger();
    ChartCursors& cursors = *frame->Cursors();
    cursors.Place(10, 40);
    QWidget* viewport = frame->View()->viewport();
    const int s = frame->Session().Graph().pixelsPerSample;
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(cursors.ViewportX(40) + 2, 300));
    QTest::mouseMove(viewport, QPoint(cursors.ViewportX(25), 300));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(cursors.ViewportX(25), 300));
    EXPECT_EQ(cursors.B(), 25) << "s = " << s;
    EXPECT_EQ(cursors.A(), 10);
    EXPECT_TRUE(cursors.BSelected());
}

TEST_F(AnalysisWindowTest, StatisticsPaneFollowsItsRangeTheModeAndCopiesTabSeparated) {
    FillStore();
    auto* dock = Control<QDockWidget>(*frame, kStatisticsPane);
    ASSERT_NE(dock, nullptr);
    dock->show();
    dock->raise();
    QApplication::processEvents();
    CStatisticsPane& pane = *frame->StatisticsPane();
    auto* range = pane.findChild<QComboBox*>(QStringLiteral("statisticsRange"));
    ASSERT_NE(range, nullptr);

    // Visible: what the chart shows, and it follows scrolling.
    ScrollBar()->setValue(0);
    QApplication::processEvents();
    const SampleSpan visible = ChartCursors::VisibleSpan(*frame->View(), frame->Session().Graph());
    ASSERT_EQ(pane.Table()->rowCount(), 2);
    EXPECT_EQ(Cell(0, 1), QString::number(visible.last - visible.first + 1));
    EXPECT_EQ(Cell(0, 2), "0,00");
    ScrollBar()->setValue(ScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(Cell(0, 4), "1499,50");  // the last sample's value is in view now

    range->setCurrentIndex(static_cast<int>(CStatisticsPane::Range::WholeBuffer));
    EXPECT_EQ(Cell(0, 1), QString::number(kSamples));
    EXPECT_EQ(Cell(1, 1), QString::number(kSamples - 1));  // the gap does not count
    EXPECT_EQ(Cell(0, 5), "04.01.2026 12:04:30");          // the last stamp, past the hour

    range->setCurrentIndex(static_cast<int>(CStatisticsPane::Range::BetweenCursors));
    EXPECT_EQ(Cell(0, 1), "0");  // no cursors, no samples
    Action(kCursors)->trigger();
    frame->Cursors()->Place(13, 4);  // either order
    EXPECT_EQ(Cell(0, 1), "10");
    EXPECT_EQ(Cell(0, 2), "2,00");
    EXPECT_EQ(Cell(0, 3), "02.01.2026 09:09:30");
    EXPECT_EQ(Cell(0, 6), "4,25");
    EXPECT_EQ(Cell(0, 7), "1,51");  // STDEV of 2, 2.5 .. 6.5

    pane.CopyToClipboard();
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0],
              "Канал\tОтсчётов\tМин, °C\tВремя мин\tМакс, °C\tВремя макс\tСреднее, °C\tСКО, "
              "°C\tMKT, °C");
    EXPECT_TRUE(lines[1].startsWith("Канал1\t10\t2,00\t02.01.2026 09:09:30\t6,50\t"))
        << lines[1].toStdString();

    // Humidity mode: the humidity series, without MKT.
    frame->Session().Doc().Humidities(0)[5] = 55.5;
    Action(kHumidityMode)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Cell(0, 1), "1");
    EXPECT_EQ(Cell(0, 6), "55,50");
    EXPECT_EQ(Cell(0, 8), Q(tarvik_text::kNoFigure));
}

TEST_F(AnalysisWindowTest, ChartSavedAsPngAndSvgAtTheTypedSizeAndCopied) {
    FillStore();
    frame->fileAnswer = QString::fromStdString((work.Path() / "chart.png").string());
    frame->AnswerPictureSize(QSize(900, 500));
    Action(kSaveChartPicture)->trigger();
    EXPECT_EQ(QImage(frame->fileAnswer).size(), QSize(900, 500));

    frame->fileAnswer = QString::fromStdString((work.Path() / "chart.svg").string());
    Action(kSaveChartPicture)->trigger();
    QFile svg(frame->fileAnswer);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("<svg"));

    // Cancelled at the size: nothing written.
    frame->fileAnswer = QString::fromStdString((work.Path() / "no.png").string());
    frame->modal = [](QDialog& dialog) {
        dialog.reject();
        return int{QDialog::Rejected};
    };
    Action(kSaveChartPicture)->trigger();
    EXPECT_FALSE(QFile::exists(frame->fileAnswer));

    QApplication::clipboard()->clear();
    Action(kCopyChart)->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), frame->View()->viewport()->size());
    EXPECT_EQ(Action(kCopyChart)->shortcut(), QKeySequence("Ctrl+Shift+C"));
}

TEST_F(AnalysisWindowTest, TheStatisticsPaneKeepsItsPlaceWithTheLayout) {
    auto* dock = Control<QDockWidget>(*frame, kStatisticsPane);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(frame->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    frame->addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->show();
    frame->close();
    frame.reset();
    MakeFrame();
    dock = Control<QDockWidget>(*frame, kStatisticsPane);
    EXPECT_EQ(frame->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_TRUE(dock->isVisible());
}

}  // namespace
