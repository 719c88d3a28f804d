#include "dlgsetchannel.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "colorref.h"
#include "gridproperties.h"
#include "panetexts.h"
#include "programstate.h"
#include "propertieswnd.h"
#include "qtestsupport.h"

namespace {

QColor SwatchColor(const QWidget* swatch) {
    return swatch->palette().color(QPalette::Window);
}

class DlgSetChannel : public testing::Test {
protected:
    DlgSetChannel() {
        state.enabledMask = 1;
        dialog.SetColorChooser([this](const QColor& initial, QWidget*) {
            askedWith = initial;
            return answer;
        });
        dialog.show();
    }
    ProgramState state;
    CDlgSetChannel dialog{state};
    std::optional<QColor> answer;
    QColor askedWith;
};

TEST_F(DlgSetChannel, HasTenRowsNumberedAsTheResourceHasThem) {
    EXPECT_EQ(dialog.windowTitle(), Q("Настройка каналов"));
    EXPECT_FALSE(dialog.isModal());
    const int rows[10][3] = {{1005, 1007, 1006}, {1036, 1008, 1035}, {1038, 1009, 1037},
                             {1040, 1010, 1039}, {1042, 1011, 1041}, {1044, 1012, 1043},
                             {1046, 1013, 1045}, {1048, 1014, 1047}, {1050, 1015, 1049},
                             {1052, 1016, 1051}};
    for (int k = 1; k <= 10; ++k) {
        const auto& [button, swatch, check] = rows[k - 1];
        auto* colorButton = Control<QPushButton>(dialog, button);
        ASSERT_NE(colorButton, nullptr) << k;
        EXPECT_EQ(colorButton->text(), QStringLiteral("Канал%1").arg(k));
        EXPECT_EQ(colorButton->accessibleName(), colorButton->text());
        EXPECT_EQ(Control<QWidget>(dialog, swatch), dialog.Swatch(k));
        EXPECT_EQ(Control<QCheckBox>(dialog, check), dialog.CheckBox(k));
        EXPECT_EQ(dialog.CheckBox(k)->isChecked(), k == 1);
        EXPECT_EQ(SwatchColor(dialog.Swatch(k)),
                  FromColorRef(state.colors[static_cast<std::size_t>(k - 1)]));
    }
    auto* exit = Control<QPushButton>(dialog, 2);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), Q("Выход"));
}

TEST_F(DlgSetChannel, CheckBoxesWriteTheMaskAndRaiseTheMark) {
    QSignalSpy changed(&dialog, &CDlgSetChannel::channelsChanged);
    state.enabledMask = 1 | (1 << 12);  // a bit above channel 10 stays
    dialog.CheckBox(3)->click();
    EXPECT_EQ(state.enabledMask, 1 | (1 << 2) | (1 << 12));
    EXPECT_TRUE(state.settingsChanged);

    state.settingsChanged = false;
    dialog.CheckBox(3)->click();
    EXPECT_EQ(state.enabledMask, 1 | (1 << 12));
    EXPECT_TRUE(state.settingsChanged);
    EXPECT_EQ(changed.count(), 2);
}

// A screen reader's Toggle action changes the box without a click; the
// mask follows all the same. Showing the mask again changes nothing.
TEST_F(DlgSetChannel, TheAccessibleToggleActionWritesTheMask) {
    QSignalSpy changed(&dialog, &CDlgSetChannel::channelsChanged);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(dialog.CheckBox(4));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->actionInterface(), nullptr);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(state.enabledMask, 1 | (1 << 3));
    EXPECT_TRUE(state.settingsChanged);
    EXPECT_EQ(changed.count(), 1);

    state.settingsChanged = false;
    state.paneEdited = true;  // the pane changed the mask meanwhile
    state.enabledMask = 1 << 5;
    dialog.OnReloadTick();
    EXPECT_TRUE(dialog.CheckBox(6)->isChecked());
    EXPECT_FALSE(dialog.CheckBox(4)->isChecked());
    EXPECT_FALSE(state.settingsChanged);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(DlgSetChannel, ColourButtonOpensTheChooserOnTheChannelsColour) {
    QSignalSpy changed(&dialog, &CDlgSetChannel::channelsChanged);
    const auto before = state.colors;
    answer = std::nullopt;  // cancelled: nothing changes
    dialog.ColorButton(7)->click();
    EXPECT_EQ(ToColorRef(askedWith), before[6]);
    EXPECT_EQ(state.colors, before);
    EXPECT_FALSE(state.settingsChanged);

    answer = QColor(0x12, 0x34, 0x56);
    dialog.ColorButton(7)->click();
    auto expected = before;
    expected[6] = 0x563412;
    EXPECT_EQ(state.colors, expected);
    EXPECT_TRUE(state.settingsChanged);
    EXPECT_EQ(SwatchColor(Control<QWidget>(dialog, 1013)), *answer);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(DlgSetChannel, ReloadsOnlyAfterAPaneEdit) {
    state.enabledMask = 0b1000000011;
    dialog.OnReloadTick();  // no mark: the boxes stay
    EXPECT_FALSE(dialog.CheckBox(2)->isChecked());

    state.paneEdited = true;
    state.colors[9] = 0x0000FF;
    dialog.OnReloadTick();
    EXPECT_FALSE(state.paneEdited);
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(dialog.CheckBox(k)->isChecked(), k == 1 || k == 2 || k == 10) << k;
    EXPECT_EQ(SwatchColor(dialog.Swatch(10)), QColor(Qt::red));
}

TEST_F(DlgSetChannel, ExitEscapeAndTheCloseBoxEachCloseItOnce) {
    QSignalSpy closed(&dialog, &CDlgSetChannel::closed);
    auto* timer = Control<QTimer>(dialog, pane_control::kReloadTimer);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 500);
    EXPECT_TRUE(timer->isActive());
    Control<QPushButton>(dialog, 2)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(closed.count(), 1);

    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closed.count(), 2);

    dialog.show();
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closed.count(), 3);
}

TEST_F(DlgSetChannel, OpeningAgainShowsTheSharedValues) {
    dialog.close();
    state.enabledMask = 0b110;
    dialog.show();
    EXPECT_FALSE(dialog.CheckBox(1)->isChecked());
    EXPECT_TRUE(dialog.CheckBox(2)->isChecked());
    EXPECT_TRUE(dialog.CheckBox(3)->isChecked());
}

// The pane and the dialog side by side, each on its own tick.
TEST(ChannelHandshake, ChangesMadeInEitherPlaceReachTheOther) {
    ProgramState state;
    CPropertiesWnd pane(state);
    CDlgSetChannel dialog(state);
    pane.OnSyncTick();  // mask 1: channel 1 alone
    dialog.show();
    dialog.OnReloadTick();  // takes the pane's first edit
    EXPECT_FALSE(state.paneEdited);

    dialog.CheckBox(4)->click();
    dialog.SetColorChooser([](const QColor&, QWidget*) { return QColor(0, 0, 255); });
    dialog.ColorButton(5)->click();
    pane.OnSyncTick();
    EXPECT_FALSE(state.settingsChanged);
    EXPECT_EQ(pane.EnableProperty(4)->Value(), Q("Включен"));
    EXPECT_EQ(pane.ColorProperty(5)->ColorRef(), 0xFF0000u);
    EXPECT_EQ(state.enabledMask, 0b1001);

    QComboBox* combo = pane.EnableProperty(1)->ComboBox();
    combo->setCurrentIndex(1);
    emit combo->activated(1);  // "Отключен"
    pane.OnSyncTick();
    dialog.OnReloadTick();
    EXPECT_FALSE(dialog.CheckBox(1)->isChecked());
    EXPECT_TRUE(dialog.CheckBox(4)->isChecked());
    EXPECT_FALSE(state.paneEdited);
}

}  // namespace
