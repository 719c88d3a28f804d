#include "tarvikview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cstdlib>
#include <ctime>

#include "graphstate.h"
#include "programstate.h"
#include "tarvikdoc.h"
#include "toolsgraf.h"

namespace {

constexpr int kH = 640;  // window height: P = 500 with the default limits

// A view 800 x 640 over its own store, shown offscreen.
class ViewTest : public testing::Test {
protected:
    ViewTest() : view(doc, derived, graph, program) {
        program.colors = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF,
                          0xFFFF00, 0x000080, 0x008000, 0x800000, 0x808080};
        program.enabledMask = 0;
        view.resize(800, kH);
        view.show();
        QApplication::processEvents();
    }

    QImage Render() {
        QApplication::processEvents();  // layouts the last paint asked for
        const QImage image =
            view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QApplication::processEvents();
        return image;
    }
    void Fill(int channel, int first, int last, double value) {
        for (int i = first; i <= last; ++i) doc.Temperatures(channel)[i] = value;
    }
    QColor Colour(int channel) const {
        const unsigned long c = program.colors[static_cast<std::size_t>(channel)];
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
    void MoveMouse(QPoint q) {
        QMouseEvent move(QEvent::MouseMove, q, view.viewport()->mapToGlobal(q), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }

    CTarvikDoc doc;
    GraphState graph;
    ProgramState program;
    DerivedSeries derived{doc};
    CTarvikView view;
};

bool Dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

// Pixels of a and b that differ, from row and column `from` on; the first
// few are named.
int DifferingPixels(const QImage& a, const QImage& b, int from = 0) {
    int differing = 0;
    for (int y = from; y < a.height(); ++y)
        for (int x = from; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && differing++ < 5) ADD_FAILURE() << x << "," << y;
    return differing;
}

bool AnyDark(const QImage& image, int x0, int x1, int y) {
    for (int x = x0; x < x1; ++x)
        if (Dark(image, x, y)) return true;
    return false;
}

TEST_F(ViewTest, ValuesLandOnTheirRowsAndMissingValuesAreNotDrawn) {
    struct Case {
        double value;
        int y;
    };
    const Case cases[] = {{25.0, 321}, {0.0, 404}, {100.0, 71}, {-999.9, 570}, {1e6, 71}};
    int k = 0;
    for (const Case& c : cases) Fill(k++, 0, 20, c.value);
    Fill(4, 0, 15, -1000.0);  // above Y max, from x = 220 on
    Fill(k, 0, 20, -1000.0);  // channel 6: nothing to draw
    doc.SetSampleCount(20);
    program.enabledMask = 0x3F;
    const QImage image = Render();
    for (int channel = 0; channel < 4; ++channel) {
        const int y = cases[channel].y;
        EXPECT_EQ(image.pixelColor(125, y), Colour(channel)) << cases[channel].value;
        EXPECT_NE(image.pixelColor(125, y + 2), Colour(channel)) << cases[channel].value;
        EXPECT_NE(image.pixelColor(125, y - 2), Colour(channel)) << cases[channel].value;
    }
    EXPECT_EQ(image.pixelColor(245, 71), Colour(4));  // drawn later, covers channel 2
    for (int y = 60; y < 580; ++y) ASSERT_NE(image.pixelColor(125, y), Colour(5)) << y;
}

TEST_F(ViewTest, AGapIsBridgedByOneStraightSegment) {
    doc.Temperatures(0)[0] = 0.0;     // y 404 at x 70
    doc.Temperatures(0)[10] = 100.0;  // y 71 at x 170
    doc.SetSampleCount(10);
    program.enabledMask = 1;
    const QImage image = Render();
    for (int x = 80; x <= 160; x += 20) {
        const int y = 404 - (404 - 71) * (x - 70) / 100;
        bool found = false;
        for (int dy = -2; dy <= 2; ++dy) found |= image.pixelColor(x, y + dy) == Colour(0);
        EXPECT_TRUE(found) << x;
    }
}

TEST_F(ViewTest, GridTicksAndDottedLines) {
    const QImage image = Render();
    EXPECT_EQ(graph.scrollExtent.width, 700);  // the first paint of an empty store
    // Every tenth sample (every 100 pixels at s = 10): 3 on, 3 off from the axis up.
    for (int t = 1; t < 60; ++t) EXPECT_EQ(Dark(image, 170, 570 - t), t % 6 < 3) << t;
    EXPECT_TRUE(Dark(image, 270, 570 - 7));
    // Other sample positions carry a 4-pixel tick.
    for (int t = 0; t < 8; ++t) EXPECT_EQ(Dark(image, 160, 570 - t), t < 4) << t;
    // The window is wider than the extent: the plot fills the window.
    const int W = view.PlotWidth();
    ASSERT_EQ(W, view.viewport()->width());
    ASSERT_GT(W, 700);
    // Every 100 pixels above the time axis, from the plot's right end leftwards.
    for (int x = 100; x < 620; ++x) EXPECT_EQ(Dark(image, x, 470), (W - 70 - x) % 6 < 3) << x;
    for (int x = 71; x < 76; ++x) EXPECT_EQ(Dark(image, x, 460), x <= 73) << x;  // 3-pixel tick
    EXPECT_FALSE(Dark(image, 270, 569 - 500));  // nothing above the top frame line
    EXPECT_TRUE(Dark(image, W - 1, 70));        // the frame line runs to W
    EXPECT_TRUE(Dark(image, W - 71, 570));      // the time axis runs to W - 70
    EXPECT_FALSE(Dark(image, W - 70, 570));     // and stops there

    view.Compress();  // s = 5
    view.Compress();  // s = 2: dotted lines every 20 pixels
    const QImage small = Render();
    for (int x = 72; x < 130; ++x) EXPECT_EQ(Dark(small, x, 570 - 7), (x - 70) % 20 == 0) << x;
}

TEST_F(ViewTest, ValueAndTimeLabels) {
    for (int i = 0; i <= 20; ++i) doc.SetTimeStamp(i, 3600 + i);
    doc.SetSampleCount(20);  // stamp 10 labelled, stamp 20 not yet
    const QImage image = Render();
    for (int top : {556, 458, 358, 258, 158}) {
        bool text = false;
        for (int y = top; y < top + 12; ++y) text |= AnyDark(image, 3, 60, y);
        EXPECT_TRUE(text) << top;
        EXPECT_FALSE(AnyDark(image, 3, 60, top - 1)) << top;
        EXPECT_FALSE(AnyDark(image, 3, 60, top + 12)) << top;
    }
    for (int y = 71; y < 156; ++y) EXPECT_FALSE(AnyDark(image, 3, 60, y)) << y;  // none at the top
    const auto labelAt = [&](int left) {
        bool text = false;
        for (int y = 600; y < 612; ++y) text |= AnyDark(image, left, left + 50, y);
        return text;
    };
    EXPECT_TRUE(labelAt(50));    // stamp 0
    EXPECT_TRUE(labelAt(150));   // stamp 10 under x = 170
    EXPECT_FALSE(labelAt(250));  // stamp 20: n = 20
}

TEST_F(ViewTest, TimeLabelsAtTheSmallestZoomDoNotOverprintEachOther) {
    // Every stamp the same, so every label drawn is the same picture.
    for (int i = 0; i <= 100; ++i) doc.SetTimeStamp(i, 3600);
    doc.SetSampleCount(1);
    view.Compress();
    view.Compress();  // s = 2: a dotted line every 20 pixels
    ASSERT_EQ(graph.pixelsPerSample, 2);
    const QImage alone = Render();  // stamp 0's label by itself
    doc.SetSampleCount(100);
    const QImage image = Render();

    const int width = ToolsGraf::TextRect(0, 0, "00:00:00 ").width();
    const auto label = [width](const QImage& from, int left) {
        return from.copy(left, 600, width, ToolsGraf::kTextHeight);
    };
    // Labels under x = 70, 130, 190, 250 (stamps 0, 30, 60, 90), each whole;
    // none under the dotted lines between them.
    for (int left : {50, 110, 170, 230}) {
        EXPECT_EQ(label(image, left), label(alone, 50)) << left;
        const int gapEnd = left + 60;
        for (int y = 600; y < 612; ++y)
            EXPECT_FALSE(AnyDark(image, left + width, gapEnd, y)) << left << "," << y;
    }
    // The dotted lines stay every 20 pixels.
    for (int x = 72; x < 250; ++x) EXPECT_EQ(Dark(image, x, 570 - 7), (x - 70) % 20 == 0) << x;
}

TEST_F(ViewTest, ScrolledPictureEqualsTheWholeDrawing) {
    for (int i = 0; i < 300; ++i) {
        doc.SetTimeStamp(i, 1000 + i);
        for (int k = 0; k < 3; ++k)
            doc.Temperatures(k)[i] = (i % 17 == 5) ? -1000.0 : 20.0 * k + (i * 37 % 53) - 30.0;
    }
    doc.SetSampleCount(300);
    program.enabledMask = 0x7;
    graph.autoScroll = false;
    Render();  // grows the extent
    ASSERT_GT(view.horizontalScrollBar()->maximum(), 1234);
    view.horizontalScrollBar()->setValue(1234);
    const QImage scrolled = Render();

    QImage whole(graph.scrollExtent.width, scrolled.height(), QImage::Format_RGB32);
    whole.fill(Qt::white);
    QPainter painter(&whole);
    view.DrawChartArea(painter, QRect());
    painter.end();
    // Apart from the caption, the value labels and the crosshair at (0, 0).
    for (int y = 40; y < scrolled.height(); ++y)
        for (int x = 60; x < scrolled.width(); ++x)
            ASSERT_EQ(scrolled.pixel(x, y), whole.pixel(x + 1234, y)) << x << "," << y;
}

TEST_F(ViewTest, ExtentGrowsAtSample51AndFollowsTheRightEnd) {
    Render();
    ASSERT_EQ(graph.scrollExtent.width, 700);
    doc.SetSampleCount(50);
    view.OnSampleStored(50);
    EXPECT_EQ(graph.scrollExtent.width, 700);
    doc.SetSampleCount(51);
    view.OnSampleStored(51);
    EXPECT_EQ(graph.scrollExtent.width, 1210);
    QScrollBar* bar = view.horizontalScrollBar();
    EXPECT_EQ(bar->maximum(), 1210 - view.viewport()->width());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->pageStep(), 121);
    EXPECT_EQ(bar->singleStep(), 12);

    // Without auto-scroll the view stays; turning it on jumps to the end.
    view.ToggleAutoScroll();
    bar->setValue(0);
    doc.SetSampleCount(102);
    view.OnSampleStored(102);
    EXPECT_EQ(graph.scrollExtent.width, 1720);
    EXPECT_EQ(bar->value(), 0);
    view.ToggleAutoScroll();
    EXPECT_EQ(bar->value(), bar->maximum());
}

// An opened file is shown from its first sample: after a longer store that
// was scrolled to its end, and when the view had no room yet at the start.
TEST_F(ViewTest, AnOpenedFileIsShownFromItsFirstSample) {
    QScrollBar* bar = view.horizontalScrollBar();
    doc.SetSampleCount(2000);
    view.OnSampleStored(2000);
    Render();
    ASSERT_GT(bar->value(), 10000);  // auto-scroll keeps the end in view
    doc.SetSampleCount(5);
    view.OnFileOpened();
    Render();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(graph.scrollExtent.width, 5 * 10 + 50 * 10 + 200);  // the file's own

    // Opened while the window is still being laid out: as narrow as can be.
    view.resize(40, kH);
    QApplication::processEvents();
    doc.SetSampleCount(300);
    view.OnFileOpened();
    view.resize(800, kH);
    Render();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ViewTest, ZoomSteps) {
    QScrollBar* bar = view.horizontalScrollBar();
    graph.autoScroll = false;
    doc.SetSampleCount(600);
    Render();
    bar->setValue(300);
    view.Compress();
    EXPECT_EQ(graph.pixelsPerSample, 5);
    EXPECT_EQ(bar->value(), 0);
    view.Compress();
    EXPECT_EQ(graph.pixelsPerSample, 2);
    EXPECT_EQ(graph.scrollExtent.width, 200);
    Render();  // the paint grows the extent for the samples again
    EXPECT_EQ(graph.scrollExtent.width, 600 * 2 + 50 * 2 + 200);
    bar->setValue(50);
    view.Compress();  // nothing at all, not even the scroll reset
    EXPECT_EQ(graph.pixelsPerSample, 2);
    EXPECT_EQ(bar->value(), 50);

    graph.pixelsPerSample = 80;
    view.Stretch();
    EXPECT_EQ(graph.pixelsPerSample, 160);
    EXPECT_EQ(graph.scrollExtent.width, 8100);
    view.Stretch();
    EXPECT_EQ(graph.pixelsPerSample, 160);
}

TEST_F(ViewTest, ReadoutFollowsTheMouseAndTheTick) {
    for (int i = 0; i < 5; ++i) doc.SetTimeStamp(i, 60 * i);
    doc.SetSampleCount(5);
    Render();
    struct Case {
        QPoint q;
        std::string time, value;
    };
    const Case cases[] = {
        {{95, 320}, "00:02:00 ", "25.000гр.с"},
        {{400, 570}, "00:04:00 ", "-50.000гр.с"},  // beyond the last sample
        {{50, 69}, std::string(32, ' '), std::string(39, ' ')},
        {{70, 571}, "00:00:00 ", std::string(32, ' ')},
    };
    for (const Case& c : cases) {
        MoveMouse(c.q);
        EXPECT_EQ(graph.timeReadout, c.time) << c.q.x();
        EXPECT_EQ(graph.valueReadout, c.value) << c.q.y();
        EXPECT_EQ(graph.cursor.x, c.q.x());
        EXPECT_EQ(graph.cursor.y, c.q.y());
    }
    view.Show(ShownQuantity::Humidity);
    MoveMouse({95, 320});
    EXPECT_EQ(graph.valueReadout, "25.000 %");
    // The tick's read-out reaches only the sample before the newest.
    MoveMouse({400, 320});
    view.OnSampleStored(5);
    EXPECT_EQ(graph.timeReadout, "00:04:00 ");
    doc.SetSampleCount(6);
    doc.SetTimeStamp(5, 300);
    MoveMouse({400, 320});
    EXPECT_EQ(graph.timeReadout, "00:05:00 ");
}

TEST_F(ViewTest, CrosshairLeavesNoTrace) {
    program.enabledMask = 1;
    Fill(0, 0, 30, 10.0);
    doc.SetSampleCount(30);
    MoveMouse({200, 300});
    MoveMouse({333, 222});
    const QImage moved = Render();
    EXPECT_NE(moved.pixel(333, 450), qRgb(255, 255, 255));  // inverted white

    CTarvikDoc otherDoc;
    GraphState otherGraph;
    for (int k = 0; k < 1; ++k) std::copy_n(doc.Temperatures(k), 31, otherDoc.Temperatures(k));
    otherDoc.SetSampleCount(30);
    otherGraph.scrollExtent = graph.scrollExtent;  // the same extent history
    DerivedSeries otherDerived(otherDoc);
    CTarvikView other(otherDoc, otherDerived, otherGraph, program);
    other.resize(800, kH);
    other.show();
    QApplication::processEvents();
    QMouseEvent move(QEvent::MouseMove, QPointF(333, 222), QPointF(333, 222), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(other.viewport(), &move);
    QApplication::processEvents();
    const QImage direct = other.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(moved.size(), direct.size());
    EXPECT_EQ(DifferingPixels(moved, direct), 0);
}

// The crosshair and its read-out go when the pointer leaves the chart, and
// a tick does not bring the read-out back; they return with the pointer.
TEST_F(ViewTest, CrosshairAndReadoutGoWithThePointer) {
    for (int i = 0; i < 6; ++i) doc.SetTimeStamp(i, 60 * i);
    doc.SetSampleCount(6);
    // Before the pointer ever came, the crosshair stands at (0, 0).
    const QImage untouched = Render();
    MoveMouse({95, 320});
    ASSERT_EQ(graph.timeReadout, "00:02:00 ");

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.viewport(), &leave);
    EXPECT_EQ(graph.timeReadout, "");
    EXPECT_EQ(graph.valueReadout, "");
    view.OnSampleStored(5);
    EXPECT_EQ(graph.timeReadout, "");
    // On the screen: the chart alone, with empty read-outs.
    const QImage left = Render();
    EXPECT_EQ(DifferingPixels(left, untouched, 1), 0);  // the old crosshair's row and column aside

    MoveMouse({95, 320});
    EXPECT_EQ(graph.timeReadout, "00:02:00 ");
    EXPECT_NE(Render().pixel(95, 450), left.pixel(95, 450));  // the crosshair again
}

// A small screen at a large scale factor leaves the view too low for a plot
// in window pixels: the chart then draws in device pixels and shows its
// grid, curves and labels. Run in a child process with the factor set.
TEST(ViewAtScaleFactor, ALowWindowDrawsTheChartInDevicePixels) {
    if (qApp->devicePixelRatio() == 1.0) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ViewAtScaleFactor.*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    CTarvikDoc doc;
    GraphState graph;
    ProgramState program;
    program.colors[0] = 0x0000FF;  // red
    program.enabledMask = 1;
    for (int i = 0; i <= 30; ++i) {
        doc.SetTimeStamp(i, 3600 + i);
        doc.Temperatures(0)[i] = 25.0;
    }
    doc.SetSampleCount(30);
    DerivedSeries derived(doc);
    CTarvikView view(doc, derived, graph, program);
    view.resize(400, 130);  // window pixels: 140 go to the margins alone
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.ChartScale(), 2.0);
    ASSERT_EQ(view.WindowHeight(), 260);
    QApplication::processEvents();
    const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.width(), 2 * view.viewport()->width());  // one pixel a device pixel
    const int axis = 260 - 70;
    // The dotted row 100 pixels above the time axis, 3 on and 3 off.
    const int W = view.PlotWidth();
    for (int x = 100; x < 160; ++x)
        EXPECT_EQ(Dark(image, x, axis - 100), (W - 70 - x) % 6 < 3) << x;
    // The curve: 25 °C at u = 150 / 120 is 60 pixels above the axis.
    EXPECT_EQ(image.pixel(150, axis - 60), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(150, axis - 61), qRgb(255, 0, 0));
    // The value labels at the axis and at the dotted row.
    for (int top : {axis - 14, axis - 114}) {
        bool text = false;
        for (int y = top; y < top + 12; ++y) text |= AnyDark(image, 3, 60, y);
        EXPECT_TRUE(text) << top;
    }
}

// The screen's image gets its grid dots written into its pixels; any other
// surface gets them painted. Both must give the same grid, scrolled and
// clipped to a part of the extent.
TEST(ToolsGraf, GridDotsWrittenDirectlyMatchPaintedOnes) {
    constexpr int W = 1500, H = 400, s = 2, n = 700;
    std::vector<std::int32_t> stamps(n + 1);
    for (int i = 0; i <= n; ++i) stamps[static_cast<std::size_t>(i)] = 1700000000 + i;
    const QRect area(437, 0, 600, H);  // what a scrolled view shows
    const auto draw = [&](QImage::Format format) {
        QImage image(area.size(), format);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-area.topLeft());
        ToolsGraf tools(painter, area);
        tools.DrawGrid(W, H, 50.0, 0.0, s, n, stamps.data());
        painter.end();
        return image.convertToFormat(QImage::Format_RGB32);
    };
    const QImage direct = draw(QImage::Format_RGB32);
    const QImage painted = draw(QImage::Format_ARGB32);  // not written directly
    int dark = 0, differing = 0;
    // Above the time labels, whose glyphs each format smooths its own way.
    for (int y = 0; y < H - 45; ++y)
        for (int x = 0; x < area.width(); ++x) {
            dark += direct.pixel(x, y) == qRgb(0, 0, 0);
            if (direct.pixel(x, y) != painted.pixel(x, y) && differing++ < 5)
                ADD_FAILURE() << x << "," << y;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dark, 500);  // the grid's dots and the axis are there
}

TEST(ToolsGraf, TwoCrosshairDrawsRestoreEveryPixel) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.fillRect(40, 40, 100, 60, QColor(10, 200, 30));
        painter.fillRect(0, 120, 300, 3, Qt::black);
    }
    const QImage before = image;
    GraphState graph;
    QPainter painter(&image);
    ToolsGraf tools(painter);
    tools.DrawCross(60, 121, graph, 300, 200);
    EXPECT_TRUE(graph.crosshairDrawn);
    painter.end();
    EXPECT_EQ(image.pixel(60, 10), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(60, 50), qRgb(245, 55, 225));
    EXPECT_EQ(image.pixel(200, 121), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(60, 121), before.pixel(60, 121));  // the crossing is inverted twice
    EXPECT_EQ(image.pixel(60, 199), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(299, 121), qRgb(255, 255, 255));

    painter.begin(&image);
    tools.EraseCross(graph, 300, 200);
    painter.end();
    EXPECT_FALSE(graph.crosshairDrawn);
    EXPECT_EQ(image, before);
}

TEST_F(ViewTest, PopupMenuWheelAndPointer) {
    auto* menu = view.findChild<QMenu*>(QStringLiteral("119"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Редактировать"));
    const std::pair<const char*, const char*> items[] = {{"57635", "&Вырезать\tCtrl+X"},
                                                         {"57634", "&Копировать\tCtrl+C"},
                                                         {"57637", "Вст&авить\tCtrl+V"}};
    ASSERT_EQ(menu->actions().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QAction* action = menu->actions()[i];
        EXPECT_EQ(action->objectName(), QString::fromUtf8(items[i].first));
        EXPECT_EQ(action->text(), QString::fromUtf8(items[i].second));
        EXPECT_FALSE(action->isEnabled());
    }
    QContextMenuEvent context(QContextMenuEvent::Mouse, QPoint(100, 100),
                              view.viewport()->mapToGlobal(QPoint(100, 100)));
    QApplication::sendEvent(view.viewport(), &context);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();

    doc.SetSampleCount(500);
    Render();
    QScrollBar* bar = view.horizontalScrollBar();
    const int position = bar->value();
    QWheelEvent wheel(QPointF(100, 100), view.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_EQ(bar->value(), position);
    EXPECT_EQ(graph.pixelsPerSample, 10);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::BlankCursor);
}

TEST_F(ViewTest, ResetAndPrint) {
    doc.SetSampleCount(300);
    Render();
    EXPECT_GT(graph.scrollExtent.width, 3000);
    doc.Clear();
    view.OnStoreReset();
    EXPECT_EQ(graph.scrollExtent.height, 100);
    Render();
    EXPECT_EQ(graph.scrollExtent.width, 700);

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("chart.pdf")));
    view.PrintTo(printer);
    EXPECT_GT(QFileInfo(printer.outputFileName()).size(), 1000);
}

}  // namespace

int main(int argc, char** argv) {
    // Also when the test list is read at build time, outside ctest.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 1);  // fixed local-time texts
    tzset();
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
