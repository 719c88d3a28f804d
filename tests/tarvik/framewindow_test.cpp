// The main window as a window: its first size, the chart across a resized
// window, the properties pane's values, the manual's opener.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "fakeserialline.h"
#include "gridproperties.h"
#include "outputlist.h"
#include "outputwnd.h"
#include "propertieswnd.h"
#include "qtestsupport.h"
#include "tarviktexts.h"
#include "tarvikview.h"
#include "testframe.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

class FrameWindowTest : public testing::Test {
protected:
    FrameWindowTest() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((work.Path() / "config").string()));
        frame = std::make_unique<TestFrame>(program, line, notice, clock);
    }

    TempWorkDir work;
    ScopedEnv ports{"KLV7306_PORTS_DIR", work.Path().c_str()};
    ScopedEnv state{"XDG_STATE_HOME", (work.Path() / "state").c_str()};
    RecordingNotice notice;
    FakeClock clock{1767333930};
    ProgramState program{clock};
    FakeSerialLine line;
    std::unique_ptr<TestFrame> frame;
};

bool Dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

// A first start (no stored layout) on a screen smaller than the usual first
// size: the window fits the screen's free area.
TEST_F(FrameWindowTest, AFirstStartFitsTheScreen) {
    const QRect room = frame->screen()->availableGeometry();
    ASSERT_LT(room.width(), 1024);  // the offscreen screen is 800 x 600
    frame->show();
    QApplication::processEvents();
    EXPECT_LE(frame->frameGeometry().width(), room.width());
    EXPECT_LE(frame->frameGeometry().height(), room.height());
}

// The plot follows the window: the time axis runs to 70 pixels short of
// the chart's right edge however wide the window is made.
TEST_F(FrameWindowTest, TheChartFollowsAResizedWindow) {
    frame->show();
    for (int width : {1100, 1390, 1200}) {
        frame->resize(width, 700);
        QApplication::processEvents();
        CTarvikView* view = frame->View();
        const QImage image = view->viewport()->grab().toImage();
        const int axis = view->WindowHeight() - 70;
        const int end = view->viewport()->width() - 70;
        ASSERT_GT(end, 700) << width;
        EXPECT_TRUE(Dark(image, end - 1, axis)) << width;
        EXPECT_FALSE(Dark(image, end + 1, axis)) << width;
        EXPECT_TRUE(Dark(image, end - 102, axis - 100)) << width;  // a dotted row reaches there too
    }
}

// Every choice of the properties pane shows its whole value and its arrow
// at the pane's first width.
TEST_F(FrameWindowTest, ThePropertiesPaneShowsWholeValues) {
    frame->show();
    QApplication::processEvents();
    CPropertiesWnd* pane = frame->PropertiesPane();
    for (int channel = 1; channel <= 10; ++channel) {
        QComboBox* choice = pane->EnableProperty(channel)->ComboBox();
        ASSERT_TRUE(choice->isVisible()) << channel;
        // Room for the longest option and the arrow, inside the pane.
        EXPECT_GE(choice->width(), choice->sizeHint().width()) << channel;
        EXPECT_LT(choice->mapTo(pane, QPoint(choice->width() - 1, 0)).x(), pane->width())
            << channel;
        // A colour's "#RRGGBB" whole, its arrow inside the pane.
        auto* colour = pane->ColorProperty(channel)->Editor()->findChild<QLineEdit*>();
        ASSERT_NE(colour, nullptr);
        EXPECT_GT(colour->width(), colour->fontMetrics().horizontalAdvance(colour->text()))
            << channel;
        QWidget* editor = pane->ColorProperty(channel)->Editor();
        EXPECT_LT(editor->mapTo(pane, QPoint(editor->width() - 1, 0)).x(), pane->width())
            << channel;
    }
}

// «Руководство пользователя» with the desktop's opener missing, or finding
// no viewer: the reason and the manual's path under «Ошибки».
TEST_F(FrameWindowTest, AManualThatCannotBeShownIsSaidInTheMessagePane) {
    struct Case {
        const char* name;
        const char* opener;  // the script of a stand-in xdg-open; null: none at all
        bool error;
    };
    const Case cases[] = {
        {"no-opener", nullptr, true}, {"no-viewer", "exit 3", true}, {"shown", "exit 0", false}};
    const fs::path manual = work.Path() / "Tarvik.pdf";
    std::ofstream(manual) << "%PDF";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path bin = work.Path() / c.name;
        fs::create_directories(bin);
        if (c.opener != nullptr) {
            std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << c.opener << "\n";
            fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        }
        const ScopedEnv path("PATH", bin.c_str());
        const int before = frame->MessagePane()->Errors()->count();
        frame->OpenForReal(QString::fromStdString(manual.string()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->findChildren<QProcess*>().isEmpty(); }));
        frame->MessagePane()->OnDeliveryTick();
        COutputList* errors = frame->MessagePane()->Errors();
        ASSERT_EQ(errors->count(), before + (c.error ? 1 : 0));
        if (c.error) {
            EXPECT_TRUE(errors->item(before)->text().endsWith(
                QString::fromUtf8(tarvik_text::kManualNotShown) +
                QString::fromStdString(manual.string())))
                << errors->item(before)->text().toStdString();
        }
    }
}

}  // namespace
