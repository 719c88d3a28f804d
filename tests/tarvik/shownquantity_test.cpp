// What the chart shows, every view beside it shows: the curves, the
// crosshair's read-out, the cursors' read-out, the statistics pane and the
// chart as a picture, saved or copied, each in temperatures, humidities or
// dew points as the mode says, with the same numbers and the unit.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include "analysistexts.h"
#include "chartcursors.h"
#include "chartgeometry.h"
#include "colorref.h"
#include "gridproperties.h"
#include "propertieswnd.h"
#include "psychrometerframefixture.h"
#include "psychrometry.h"
#include "qtestsupport.h"
#include "statisticspane.h"
#include "tarvikview.h"

namespace {

using namespace tarvik_command;

// Channel 1 at 20 °C and channel 3 at 25 °C beside the wet bulb at 15 °C
// (channel 10), with the window's psychrometer: coefficient 0.7, 1000 hPa.
constexpr double kDry[] = {20.0, 25.0};
constexpr int kShownChannels[] = {0, 2};
constexpr double kWet = 15.0;
constexpr int kSamples = 30;

double Expected(ShownQuantity quantity, double dry) {
    const double humidity = psychrometry::RelativeHumidity(dry, kWet, {0.7f, 1000, false});
    switch (quantity) {
        case ShownQuantity::Humidity:
            return humidity;
        case ShownQuantity::DewPoint:
            return *psychrometry::DewPointAt(dry, humidity);
        case ShownQuantity::Temperature:
            break;
    }
    return dry;
}

// The texts of an SVG run together: a text drawn in two fonts (Cyrillic,
// then °C) is two elements.
QString SvgText(const QString& svg) {
    QString text;
    bool inTag = false;
    for (QChar c : svg) {
        if (c == '<' || c == '>') {
            inTag = c == '<';
        } else if (!inTag && c != '\n') {
            text += c;
        }
    }
    return text;
}

// A value as the window's panes write it.
QString Comma(double value) {
    return QString::number(value, 'f', 2).replace('.', ',');
}

class ShownQuantityTest : public PsychrometerFrameFixture {
protected:
    void SetUp() override {
        MakeFrame();
        frame->resize(1200, 800);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        sim::Options options;
        sim::Readings readings;
        readings[0] = static_cast<float>(kDry[0]);
        readings[2] = static_cast<float>(kDry[1]);
        readings[9] = static_cast<float>(kWet);
        options.readings = {readings};
        line.responder = InstrumentResponder(options);
        frame->Command(kStartStop)->trigger();
        ASSERT_TRUE(frame->Session().Running());
        StoreSamples(kSamples);
        frame->Command(kStartStop)->trigger();
        program.enabledMask = 0x5;
        program.settingsChanged = true;
        auto* dock = Control<QDockWidget>(*frame, kStatisticsPane);
        ASSERT_NE(dock, nullptr);
        dock->show();
        dock->raise();
        frame->StatisticsPane()->SetRange(CStatisticsPane::Range::WholeBuffer);
        frame->View()->horizontalScrollBar()->setValue(0);
        QApplication::processEvents();
    }

    // The analysis's own commands, which the command table does not hold.
    QAction* Action(int number) const {
        return frame->findChild<QAction*>(QString::number(number));
    }
    CTarvikView& View() const { return *frame->View(); }
    const GraphState& Graph() const { return frame->Session().Graph(); }
    QColor Colour(int channel) const {
        return FromColorRef(program.colors[static_cast<std::size_t>(channel)]);
    }
    // Whether the channel's curve passes (x, row of value) of an image
    // `height` pixels high, give or take the pen's width.
    bool CurveAt(const QImage& image, int channel, int x, double value, int height) const {
        const int row =
            chart::ValueY(value, chart::MakeValueScale(Graph().yMax, Graph().yMin, height));
        for (int y = row - 1; y <= row + 1; ++y)
            if (image.pixelColor(x, y) == Colour(channel)) return true;
        return false;
    }
    void MoveMouse(QPoint q) {
        QWidget* viewport = View().viewport();
        QMouseEvent move(QEvent::MouseMove, q, viewport->mapToGlobal(q), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTableWidget& Table() const { return *frame->StatisticsPane()->Table(); }
};

TEST_F(ShownQuantityTest, EveryViewReadsTheShownQuantitysNumbersInItsUnit) {
    struct Case {
        int command;
        ShownQuantity quantity;
        const char* unit;     // of the panes and the picture
        const char* readout;  // the crosshair's suffix
    };
    const Case cases[] = {
        {kHumidityMode, ShownQuantity::Humidity, "%", " %"},
        {kDewPointMode, ShownQuantity::DewPoint, "°C", "гр.с"},
        {kTemperatureMode, ShownQuantity::Temperature, "°C", "гр.с"},
    };
    ChartCursors& cursors = *frame->Cursors();
    Action(kCursors)->trigger();
    cursors.Place(5, 25);
    const int sampleX = chart::SampleX(10, Graph().pixelsPerSample) - View().ScrollX();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit + std::string(" ") + c.readout);
        frame->Command(c.command)->trigger();
        QApplication::processEvents();
        ASSERT_EQ(Graph().shown, c.quantity);
        const QString unit = Q(c.unit);

        // The cursors head their box with the unit.
        EXPECT_EQ(cursors.ReadoutLines()[0].simplified().section(' ', 0, 0), unit);
        // The statistics name it over each value column; MKT only for temperature.
        EXPECT_EQ(Table().horizontalHeaderItem(2)->text(), Q("Мин, ") + unit);
        EXPECT_EQ(Table().horizontalHeaderItem(6)->text(), Q("Среднее, ") + unit);
        EXPECT_EQ(Table().isColumnHidden(8), c.quantity != ShownQuantity::Temperature);
        frame->StatisticsPane()->CopyToClipboard();
        EXPECT_EQ(QApplication::clipboard()->text().section('\n', 0, 0).endsWith(Q("MKT, °C")),
                  c.quantity == ShownQuantity::Temperature);

        // The picture, copied and saved.
        Action(kCopyChart)->trigger();
        const QImage copied = QApplication::clipboard()->image();
        frame->fileAnswer = Q((work.Path() / "chart.svg").c_str());
        frame->AnswerPictureSize(QSize(900, 500));
        Action(kSaveChartPicture)->trigger();
        QFile svgFile(frame->fileAnswer);
        ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
        const QString svg = SvgText(QString::fromUtf8(svgFile.readAll()));

        // Without the crosshair, which inverts what it crosses.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(View().viewport(), &leave);
        const QImage chart = View().viewport()->grab().toImage();
        for (std::size_t n = 0; n < std::size(kShownChannels); ++n) {
            const int k = kShownChannels[n];
            const double value = Expected(c.quantity, kDry[n]);
            const QString figure = Comma(value);
            SCOPED_TRACE("channel " + std::to_string(k + 1) + " at " + figure.toStdString());
            ASSERT_NEAR(frame->Session().Derived().Series(c.quantity, k)[10], value, 1e-9);

            EXPECT_TRUE(CurveAt(chart, k, sampleX, value, View().WindowHeight()));
            EXPECT_TRUE(CurveAt(copied, k, chart::kMargin + 40, value, copied.height()));
            EXPECT_TRUE(svg.contains(Q("Канал%1  %2 %3").arg(k + 1).arg(figure, unit)));

            const QString row = Q("Канал%1 %2 %2 +0,00 +0,00").arg(k + 1).arg(figure);
            EXPECT_EQ(cursors.ReadoutLines()[static_cast<int>(n) + 1].simplified(), row);

            const int r = static_cast<int>(n);
            EXPECT_EQ(Table().item(r, 1)->text(), QString::number(kSamples));
            EXPECT_EQ(Table().item(r, 2)->text(), figure);
            EXPECT_EQ(Table().item(r, 4)->text(), figure);
            EXPECT_EQ(Table().item(r, 6)->text(), figure);
            EXPECT_EQ(Table().item(r, 8)->text(), c.quantity == ShownQuantity::Temperature
                                                      ? figure
                                                      : Q(tarvik_text::kNoFigure));

            // The crosshair over the curve reads its value, to a pixel's worth.
            const int curveRow = chart::ValueY(
                value, chart::MakeValueScale(Graph().yMax, Graph().yMin, View().WindowHeight()));
            MoveMouse({sampleX, curveRow});
            const QString readout = QString::fromStdString(Graph().valueReadout);
            EXPECT_TRUE(readout.endsWith(Q(c.readout))) << readout.toStdString();
            const double pixel =
                (Graph().yMax - Graph().yMin) / (View().WindowHeight() - chart::kPlotExtra);
            EXPECT_NEAR(readout.chopped(Q(c.readout).size()).toDouble(), value, pixel);
        }
    }
}

// A read-out standing over the chart takes the unit of a mode chosen in the
// properties pane, without the pointer moving.
TEST_F(ShownQuantityTest, ThePropertiesPaneSetsTheOneModeEveryViewFollows) {
    MoveMouse({chart::kMargin + 50, 300});
    ASSERT_TRUE(QString::fromStdString(Graph().valueReadout).endsWith(Q("гр.с")));
    CPsychrometerProperties* pane = frame->PropertiesPane()->PsychrometerProperties();
    ASSERT_NE(pane, nullptr);
    pane->ModeProperty()->SetValue(Q("Влажность"));
    frame->PropertiesPane()->OnSyncTick();
    QApplication::processEvents();
    EXPECT_EQ(Graph().shown, ShownQuantity::Humidity);
    EXPECT_TRUE(frame->Command(kHumidityMode)->isChecked());
    EXPECT_TRUE(QString::fromStdString(Graph().valueReadout).endsWith(Q(" %")));
    EXPECT_EQ(Table().horizontalHeaderItem(4)->text(), Q("Макс, %"));
    EXPECT_EQ(Table().item(0, 2)->text(), Comma(Expected(ShownQuantity::Humidity, kDry[0])));
}

}  // namespace
