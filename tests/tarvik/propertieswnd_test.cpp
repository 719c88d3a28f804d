#include "propertieswnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "colorpopup.h"
#include "colorref.h"
#include "gridproperties.h"
#include "panetexts.h"
#include "programstate.h"
#include "propertygrid.h"
#include "qtestsupport.h"

namespace {

// Replaces the text as typing would (QTest types only Latin keys), then Enter.
void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->insert(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// With no further edit, a tick raises the pane-edited mark no more.
void ExpectQuietTick(CPropertiesWnd& pane, ProgramState& state) {
    state.paneEdited = false;
    pane.OnSyncTick();
    EXPECT_FALSE(state.paneEdited);
}

// The pane after its first tick, with the pane-edited mark taken down again
// (as the setup dialog would), so each test sees only its own edits.
class PropertiesWnd : public testing::Test {
protected:
    PropertiesWnd() {
        pane.OnSyncTick();
        state.paneEdited = false;
    }
    void PickOption(int channel, const char* option) {
        QComboBox* combo = pane.EnableProperty(channel)->ComboBox();
        const int index = combo->findText(Q(option));
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    ProgramState state;
    CPropertiesWnd pane{state};
};

TEST(PropertiesWndStart, OnlyChannelOneIsEnabledFromTheFirstTick) {
    ProgramState state;
    state.colors[7] = 0xFF123456;  // any value read from Color.ini is kept as it is
    const auto colors = state.colors;
    CPropertiesWnd pane(state);
    QSignalSpy changed(&pane, &CPropertiesWnd::channelsChanged);
    EXPECT_EQ(state.enabledMask, 1023);

    pane.OnSyncTick();
    EXPECT_EQ(state.enabledMask, 1);
    EXPECT_TRUE(state.paneEdited);
    EXPECT_EQ(state.colors, colors);
    EXPECT_EQ(changed.count(), 1);

    ExpectQuietTick(pane, state);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PropertiesWnd, ShowsTheSelectorAndTwoGroupsOfTenChannels) {
    auto* selector = Control<QComboBox>(pane, pane_control::kSelector);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->count(), 1);
    EXPECT_EQ(selector->currentText(), Q(pane_text::kSelectorEntry));

    auto* timer = Control<QTimer>(pane, pane_control::kSyncTimer);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 300);
    EXPECT_TRUE(timer->isActive());

    const std::vector<CGridProperty*> rows = pane.Grid()->ListedProperties();
    ASSERT_EQ(rows.size(), 20u);
    for (int k = 1; k <= 10; ++k) {
        const QString name = QStringLiteral("Канал%1").arg(k);
        EXPECT_EQ(rows[static_cast<std::size_t>(k - 1)], pane.EnableProperty(k));
        EXPECT_EQ(rows[static_cast<std::size_t>(k + 9)], pane.ColorProperty(k));
        EXPECT_EQ(pane.EnableProperty(k)->Name(), name);
        EXPECT_EQ(pane.EnableProperty(k)->Editor()->accessibleName(), name);
        EXPECT_EQ(pane.EnableProperty(k)->Value(), Q(k == 1 ? "Включен" : "Отключен"));
        EXPECT_EQ(pane.ColorProperty(k)->Description(), Q(pane_text::kColorDescription));
    }
    const QComboBox* options = pane.EnableProperty(2)->ComboBox();
    ASSERT_EQ(options->count(), 2);
    EXPECT_EQ(options->itemText(0), Q("Включен"));
    EXPECT_EQ(options->itemText(1), Q("Отключен"));

    // A click in a row's value shows its name and description under the grid.
    QTest::mouseClick(pane.ColorProperty(4)->ColorEdit()->TextEdit(), Qt::LeftButton);
    EXPECT_EQ(pane.Grid()->Selected(), pane.ColorProperty(4));
    EXPECT_EQ(pane.Grid()->DescriptionName()->text(), Q("Канал4"));
    EXPECT_EQ(pane.Grid()->DescriptionText()->text(), Q("Указывает цвет"));
    QTest::mouseClick(pane.EnableProperty(2)->ComboBox()->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(pane.Grid()->DescriptionName()->text(), Q("Канал2"));
    EXPECT_EQ(pane.Grid()->DescriptionText()->text(), QString());
}

TEST_F(PropertiesWnd, PickingAnOptionSwitchesTheChannelOnTheNextTick) {
    QSignalSpy changed(&pane, &CPropertiesWnd::channelsChanged);
    PickOption(3, "Включен");
    pane.OnSyncTick();
    EXPECT_EQ(state.enabledMask, 0b101);
    EXPECT_TRUE(state.paneEdited);

    state.paneEdited = false;
    PickOption(3, "Отключен");
    pane.OnSyncTick();
    EXPECT_EQ(state.enabledMask, 0b1);
    EXPECT_TRUE(state.paneEdited);
    EXPECT_EQ(changed.count(), 2);

    ExpectQuietTick(pane, state);
}

// Only exactly "Включен" enables; typed text counts once Enter is pressed.
TEST_F(PropertiesWnd, TypedTextEnablesOnlyWhenItIsExactlyTheEnabledText) {
    const std::pair<const char*, bool> cases[] = {
        {"Включен", true}, {"включен", false}, {"Включен ", false}, {"Да", false}, {"", false}};
    for (const auto& [text, enabled] : cases) {
        PickOption(5, enabled ? "Отключен" : "Включен");  // the opposite first
        pane.OnSyncTick();
        Type(pane.EnableProperty(5)->ComboBox()->lineEdit(), Q(text));
        pane.OnSyncTick();
        EXPECT_EQ((state.enabledMask & (1 << 4)) != 0, enabled) << text;
    }
}

TEST_F(PropertiesWnd, TextStillBeingTypedIsNotTaken) {
    QLineEdit* edit = pane.EnableProperty(1)->ComboBox()->lineEdit();
    edit->selectAll();
    edit->insert(QStringLiteral("Вкл"));
    pane.OnSyncTick();
    EXPECT_EQ(state.enabledMask, 1);
    EXPECT_FALSE(state.paneEdited);
}

TEST_F(PropertiesWnd, ANewColourChangesItsChannelOnlyAndMarksOnce) {
    const auto before = state.colors;
    QSignalSpy changed(&pane, &CPropertiesWnd::channelsChanged);
    Type(pane.ColorProperty(8)->ColorEdit()->TextEdit(), QStringLiteral("#102030"));
    pane.OnSyncTick();

    auto expected = before;
    expected[7] = 0x302010;  // 0x00BBGGRR
    EXPECT_EQ(state.colors, expected);
    EXPECT_TRUE(state.paneEdited);
    EXPECT_EQ(changed.count(), 1);

    ExpectQuietTick(pane, state);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PropertiesWnd, ColourTextIsReadInSeveralFormsAndNonsenseIsUndone) {
    QLineEdit* edit = pane.ColorProperty(2)->ColorEdit()->TextEdit();
    const std::pair<const char*, unsigned long> cases[] = {{"10, 20, 30", 0x1E140A},
                                                           {"255;0;128", 0x8000FF},
                                                           {"navy", 0x800000},
                                                           {"#ABCDEF", 0xEFCDAB}};
    for (const auto& [text, colorRef] : cases) {
        Type(edit, Q(text));
        pane.OnSyncTick();
        EXPECT_EQ(state.colors[1], colorRef) << text;
    }
    state.paneEdited = false;
    for (const char* nonsense : {"синий", "300, 0, 0", "#12345"}) {
        Type(edit, Q(nonsense));
        EXPECT_EQ(edit->text(), QStringLiteral("#ABCDEF")) << nonsense;
    }
    pane.OnSyncTick();
    EXPECT_EQ(state.colors[1], 0xEFCDABu);
    EXPECT_FALSE(state.paneEdited);
}

TEST_F(PropertiesWnd, OtherColourOpensTheChooserOnTheChannelsColour) {
    QColor asked;
    pane.SetColorChooser([&asked](const QColor& initial, QWidget*) -> std::optional<QColor> {
        asked = initial;
        return QColor(1, 2, 3);
    });
    CColorEdit* edit = pane.ColorProperty(6)->ColorEdit();
    edit->ShowPopup();
    auto* popup = edit->findChild<CColorPopup*>();
    ASSERT_NE(popup, nullptr);
    QPushButton* other = nullptr;
    for (QPushButton* button : popup->findChildren<QPushButton*>())
        if (button->text() == Q(pane_text::kOtherColor)) other = button;
    ASSERT_NE(other, nullptr);
    other->click();

    EXPECT_EQ(ToColorRef(asked), state.colors[5]);
    pane.OnSyncTick();
    EXPECT_EQ(state.colors[5], 0x030201u);
}

// The setup dialog's change (settings-changed mark) wins over a grid edit
// made in the same period: the grid is overwritten and not read.
TEST_F(PropertiesWnd, ChangesFromTheSetupDialogOverwriteTheGrid) {
    PickOption(2, "Включен");
    state.colors[4] = 0x00AA00;
    state.enabledMask = 0b10001;
    state.settingsChanged = true;
    pane.OnSyncTick();

    EXPECT_FALSE(state.settingsChanged);
    EXPECT_FALSE(state.paneEdited);
    EXPECT_EQ(state.enabledMask, 0b10001);
    EXPECT_EQ(pane.ColorProperty(5)->ColorRef(), 0x00AA00u);
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(pane.EnableProperty(k)->Value(), Q(k == 1 || k == 5 ? "Включен" : "Отключен"));
    pane.OnSyncTick();  // and the grid now agrees with the shared values
    EXPECT_FALSE(state.paneEdited);
}

TEST_F(PropertiesWnd, ToolBarExpandsAllAndSwitchesToAlphabeticalOrder) {
    CPropertyGrid* grid = pane.Grid();
    const std::vector<CGridProperty*> grouped = grid->ListedProperties();
    grid->SetGroupExpanded(0, false);
    grid->SetGroupExpanded(1, false);
    pane.Command(pane_control::kExpandAllCommand)->trigger();
    EXPECT_TRUE(grid->IsGroupExpanded(0) && grid->IsGroupExpanded(1));

    pane.Command(pane_control::kSpare1Command)->trigger();
    pane.Command(pane_control::kSpare2Command)->trigger();
    EXPECT_EQ(grid->ListedProperties(), grouped);

    QAction* alphabetical = pane.Command(pane_control::kAlphabeticalCommand);
    alphabetical->trigger();
    EXPECT_TRUE(alphabetical->isChecked());
    const std::vector<CGridProperty*> sorted = grid->ListedProperties();
    ASSERT_EQ(sorted.size(), 20u);
    for (int k = 1; k <= 10; ++k) {  // each name twice, enable then colour
        EXPECT_EQ(sorted[static_cast<std::size_t>(2 * k - 2)], pane.EnableProperty(k));
        EXPECT_EQ(sorted[static_cast<std::size_t>(2 * k - 1)], pane.ColorProperty(k));
    }
    alphabetical->trigger();
    EXPECT_FALSE(alphabetical->isChecked());
    EXPECT_EQ(grid->ListedProperties(), grouped);
}

}  // namespace
