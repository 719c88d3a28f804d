/*
 * Drives three settings dialogs by filling their fields and clicking save, then compares what was
 * stored, announced and reported with tables of typed texts. The period and humidity dialogs give
 * their settings back through Settings() and announce a save with settingsSaved, which SaveSpy
 * records; the axis dialog writes into the GraphState it was given. Messages are collected in a
 * RecordingNotice, where the tests read them. Saving leaves a dialog open whether the input was
 * taken or refused, so the table tests check that it is still visible after the click.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <optional>

#include "chartgeometry.h"
#include "dialogtexts.h"
#include "dlggridy.h"
#include "dlgperiod.h"
#include "dlgsetparametrrh.h"
#include "qtestsupport.h"
#include "testsupport.h"

namespace {

namespace text = dialog_text;

// Replaces the whole content at once and bypasses a validator, so the parsing on save gets the
// text just as the table has it, blanks included.
void Type(const QDialog& dialog, int box, const char* utf8) {
    Control<QLineEdit>(dialog, box)->setText(Q(utf8));
}
QString Shown(const QDialog& dialog, int box) {
    return Control<QLineEdit>(dialog, box)->text();
}
void Click(const QDialog& dialog, int button) {
    Control<QPushButton>(dialog, button)->click();
}
// Makes strings of the literals, so that messages are compared by content and not by pointer.
std::vector<std::string> Texts(std::initializer_list<const char*> texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
}

// The settings each settingsSaved() announced.
struct SaveSpy {
    // A template, because each dialog class has a settingsSaved of its own. The connection
    // captures this, so a spy must not be copied or moved, nor destroyed while its dialog may
    // still save.
    template <typename Dialog>
    explicit SaveSpy(Dialog& dialog) {
        QObject::connect(&dialog, &Dialog::settingsSaved,
                         [this](const AcquisitionSettings& s) { seen.push_back(s); });
    }
    // Copies in the order announced: the size tells how many saves there were, the contents what
    // the settings were at that moment.
    std::vector<AcquisitionSettings> seen;
};

// --- polling period -------------------------------------------------------

struct PeriodCase {
    const char* typed;
    std::optional<std::int32_t> stored;  // none: refused with `message`
    // Null where the text is accepted; the test then expects no message at all.
    const char* message;
};

// The quotes make blanks visible in a failure, as in " 60 ".
void PrintTo(const PeriodCase& c, std::ostream* os) {
    *os << '"' << c.typed << '"';
}

class PeriodDialog : public ::testing::TestWithParam<PeriodCase> {};

// No case stores 3, the starting value, so finding it afterwards shows that a refusal changed
// nothing. open() returns at once, where exec() would hold the test inside the dialog's loop. The
// control names are brought in within the body because all three dialogs have a kSave.
TEST_P(PeriodDialog, SaveTakesWholeSecondsFromOneUp) {
    const PeriodCase& c = GetParam();
    AcquisitionSettings settings;
    settings.pollingPeriod = 3;
    RecordingNotice notice;
    CDlgPeriod dialog(settings, notice);
    SaveSpy saved(dialog);
    dialog.open();
    using namespace period_control;
    EXPECT_EQ(Shown(dialog, kPeriod), "3");

    Type(dialog, kPeriod, c.typed);
    Click(dialog, kSave);
    EXPECT_TRUE(dialog.isVisible());
    if (c.stored) {
        EXPECT_TRUE(notice.texts.empty());
        EXPECT_EQ(dialog.Settings().pollingPeriod, *c.stored);
        ASSERT_EQ(saved.seen.size(), 1u);
        EXPECT_EQ(saved.seen.front().pollingPeriod, *c.stored);
    } else {
        EXPECT_EQ(notice.texts, Texts({c.message}));
        EXPECT_EQ(dialog.Settings().pollingPeriod, 3);
        EXPECT_TRUE(saved.seen.empty());
    }
}

// The two refusals differ: 0 and -2 are whole numbers below 1 and count as too short, while 1.5,
// abc, an empty text and 99999999999, too large for 32 bits, count as no integer. Blanks on either
// side are dropped, so " 60 " is stored as 60.
INSTANTIATE_TEST_SUITE_P(
    Typed, PeriodDialog,
    ::testing::Values(PeriodCase{"5", 5, nullptr}, PeriodCase{"1", 1, nullptr},
                      PeriodCase{" 60 ", 60, nullptr}, PeriodCase{"86400", 86400, nullptr},
                      PeriodCase{"0", std::nullopt, text::kPeriodTooShort},
                      PeriodCase{"-2", std::nullopt, text::kPeriodTooShort},
                      PeriodCase{"1.5", std::nullopt, text::kNotAnInteger},
                      PeriodCase{"abc", std::nullopt, text::kNotAnInteger},
                      PeriodCase{"", std::nullopt, text::kNotAnInteger},
                      PeriodCase{"99999999999", std::nullopt, text::kNotAnInteger}));

TEST(PeriodDialogKeys, EnterClosesLikeExitWithoutSaving) {
    AcquisitionSettings settings;
    RecordingNotice notice;
    CDlgPeriod dialog(settings, notice);
    SaveSpy saved(dialog);
    dialog.open();
    using namespace period_control;
    Type(dialog, kPeriod, "7");
    // Sent to the field that holds the typed text, as when a user presses Enter there. The 7 is
    // dropped: the period stays at its default of 1 and nothing is announced.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Control<QLineEdit>(dialog, kPeriod), &enter);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Settings().pollingPeriod, 1);
    EXPECT_TRUE(saved.seen.empty());
}

// --- Y-axis limits --------------------------------------------------------

struct LimitsCase {
    const char* yMax;
    const char* yMin;
    const char* message;  // null: accepted
    // Read only when message is null; the zeros in refused cases are fillers.
    float storedMax;
    float storedMin;
};

void PrintTo(const LimitsCase& c, std::ostream* os) {
    *os << "Y Max \"" << c.yMax << "\", Y Min \"" << c.yMin << '"';
}

class GridYDialog : public ::testing::TestWithParam<LimitsCase> {};

// The limits start at 100 and -50, and a refusal must leave both, with no layout requested. That
// holds for a half-good pair too: with 50 and -1e1 the valid Y Max is not stored either.
TEST_P(GridYDialog, SaveStoresParsedLimitsOrSaysWhatIsWrong) {
    const LimitsCase& c = GetParam();
    GraphState graph;
    RecordingNotice notice;
    CDlgGridY dialog(graph, notice);
    dialog.open();
    using namespace gridy_control;
    EXPECT_EQ(Shown(dialog, kYMax), "100.000");
    EXPECT_EQ(Shown(dialog, kYMin), "-50.000");

    Type(dialog, kYMax, c.yMax);
    Type(dialog, kYMin, c.yMin);
    Click(dialog, kSave);
    EXPECT_TRUE(dialog.isVisible());
    if (c.message == nullptr) {
        EXPECT_TRUE(notice.texts.empty());
        // Limits are parsed in single precision and kept as doubles, so the expected value is the
        // float widened. For 100.1 that is about 100.0999985, which does not equal the double
        // 100.1.
        EXPECT_EQ(graph.yMax, static_cast<double>(c.storedMax));
        EXPECT_EQ(graph.yMin, static_cast<double>(c.storedMin));
        EXPECT_TRUE(graph.layoutPending);
    } else {
        EXPECT_EQ(notice.texts, Texts({c.message}));
        EXPECT_EQ(graph.yMax, 100.0);
        EXPECT_EQ(graph.yMin, -50.0);
        EXPECT_FALSE(graph.layoutPending);
    }
}

// Y Max is parsed first, then Y Min, and only then are they compared, so abc in both gives one
// message. Equal limits are refused, as 100 and 100 show. Blanks before a number are taken, but a
// blank after it is not, unlike in the period dialog; a plus sign and an exponent are refused as
// well.
INSTANTIATE_TEST_SUITE_P(
    Typed, GridYDialog,
    ::testing::Values(
        LimitsCase{"100", "100", text::kYMinNotBelowYMax, 0, 0},
        LimitsCase{"10", "20", text::kYMinNotBelowYMax, 0, 0},
        LimitsCase{" 50", "0", nullptr, 50, 0}, LimitsCase{"     40", "-5.5", nullptr, 40, -5.5f},
        LimitsCase{"50 ", "0", text::kBadYMax, 0, 0}, LimitsCase{"+50", "0", text::kBadYMax, 0, 0},
        LimitsCase{"5e1", "0", text::kBadYMax, 0, 0},
        // The decimal comma reads as the point; a second separator does not.
        LimitsCase{"50,5", "-0,25", nullptr, 50.5f, -0.25f},
        LimitsCase{"50,5,1", "0", text::kBadYMax, 0, 0},
        LimitsCase{"50", "1.5,0", text::kBadYMin, 0, 0}, LimitsCase{"", "0", text::kBadYMax, 0, 0},
        LimitsCase{"abc", "abc", text::kBadYMax, 0, 0},  // stops at the first
        LimitsCase{"50", "-1e1", text::kBadYMin, 0, 0},
        LimitsCase{"-", "-10", nullptr, 0, -10},  // a lone minus reads as zero
        LimitsCase{"100.1", "0", nullptr, 100.1f, 0}));

TEST(GridYDialogReopened, ShowsTheStoredSinglePrecisionLimitWithThreeDecimals) {
    GraphState graph;
    RecordingNotice notice;
    {
        // The block destroys this dialog before the next is built, so the limit can come back only
        // through graph. Neither dialog is opened, as click() also works on a hidden button.
        CDlgGridY dialog(graph, notice);
        Type(dialog, gridy_control::kYMax, "100.1");
        Click(dialog, gridy_control::kSave);
    }
    EXPECT_EQ(graph.yMax, static_cast<double>(100.1f));
    CDlgGridY again(graph, notice);
    // The stored value of about 100.0999985 rounds to 100.100, so the lost precision does not
    // show.
    EXPECT_EQ(Shown(again, gridy_control::kYMax), "100.100");
    EXPECT_TRUE(notice.texts.empty());
}

TEST(GridYDialogReopened, ShowsANegativeZeroLimitWithItsSignAsTheChartDoes) {
    GraphState graph;
    RecordingNotice notice;
    {
        CDlgGridY dialog(graph, notice);
        Type(dialog, gridy_control::kYMax, "10");
        Type(dialog, gridy_control::kYMin, "-0");
        Click(dialog, gridy_control::kSave);
    }
    // Needs signbit because -0.0 == 0.0 is true, so an equality check could not tell whether the
    // sign survived parsing and storing. Both texts below depend on that sign.
    ASSERT_TRUE(std::signbit(graph.yMin));
    CDlgGridY again(graph, notice);
    EXPECT_EQ(Shown(again, gridy_control::kYMin), "-0.000");
    // The chart's lowest value label, on the time axis.
    EXPECT_EQ(chart::ValueLabels(graph.yMax, graph.yMin, 640).front().text, "-0.00000");
    EXPECT_TRUE(notice.texts.empty());
}

// --- humidity parameters --------------------------------------------------

struct HumidityCase {
    const char* coefficient;
    const char* pressure;
    // In the order they are shown; empty when both texts were taken.
    std::vector<std::string> messages;
    bool stored;  // whether anything was stored (and announced)
    // What the settings hold after the save: the typed value, or the default where that text was
    // refused. Not read when stored is false.
    float storedCoefficient;
    float storedPressure;
};

void PrintTo(const HumidityCase& c, std::ostream* os) {
    *os << "coefficient \"" << c.coefficient << "\", pressure \"" << c.pressure << '"';
}

class HumidityDialog : public ::testing::TestWithParam<HumidityCase> {};

// An unreadable coefficient is reported and the save goes on with the old one, but a readable one
// outside 0.6 to 0.8 ends the save with nothing stored. A bad pressure is reported and the old one
// kept, while the rest is stored.
TEST_P(HumidityDialog, SaveFollowsTheGoOnAndStopRules) {
    const HumidityCase& c = GetParam();
    AcquisitionSettings settings;
    RecordingNotice notice;
    CDlgSetParametrRh dialog(settings, notice);
    SaveSpy saved(dialog);
    dialog.open();
    using namespace humidity_control;
    auto* wet = Control<QComboBox>(dialog, kWetChannel);
    // The settings count channels from 0 and the list names them from 1, so the default of 9
    // appears as Канал10.
    EXPECT_EQ(wet->currentText(), Q("Канал10"));
    EXPECT_EQ(Shown(dialog, kCoefficient), "0.700");
    EXPECT_EQ(Shown(dialog, kPressure), "1000.000");

    // Changed in each case to show whether the save went through: 2 afterwards if it did, even
    // with both numbers refused, and 9 if it stopped.
    wet->setCurrentIndex(2);
    Type(dialog, kCoefficient, c.coefficient);
    Type(dialog, kPressure, c.pressure);
    Click(dialog, kSave);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(notice.texts, c.messages);
    // The status line says it saved when everything typed was taken.
    EXPECT_EQ(Shown(dialog, kStatus),
              c.stored && c.messages.empty() ? Q(text::kHumiditySaved) : QString());
    const AcquisitionSettings& after = dialog.Settings();
    if (c.stored) {
        EXPECT_EQ(after.coefficient, c.storedCoefficient);
        EXPECT_EQ(after.pressure, c.storedPressure);
        EXPECT_EQ(after.wetChannel, 2);
        ASSERT_EQ(saved.seen.size(), 1u);
        EXPECT_EQ(saved.seen.front().wetChannel, 2);
    } else {
        EXPECT_EQ(after.coefficient, 0.7f);
        EXPECT_EQ(after.pressure, 1000.0f);
        EXPECT_EQ(after.wetChannel, 9);
        EXPECT_TRUE(saved.seen.empty());
    }
}

// One message serves both failures of the coefficient, so only the stored flag tells them apart:
// 0.81 and abc both give it, but only after abc is the pressure of 1013 stored.
const std::string kBad = text::kBadCoefficient;
// The pressure is named, with the range the command line has too.
const std::string kBadPressure = "Неверный ввод давления (300...1100 гПа)";

// The ends of both ranges are accepted: 0.6 and 0.8, 300 and 1100. In the rows with 7e-1 and 1e3
// the expected 0.7 and 1000 are the defaults left in place, not the typed texts read as numbers;
// the message is what proves the refusal.
INSTANTIATE_TEST_SUITE_P(
    Typed, HumidityDialog,
    ::testing::Values(HumidityCase{"0.6", "1013", {}, true, 0.6f, 1013},
                      HumidityCase{"0.8", "990.5", {}, true, 0.8f, 990.5f},
                      HumidityCase{"0.59", "1013", {kBad}, false, 0, 0},
                      HumidityCase{"0.81", "1013", {kBad}, false, 0, 0},
                      HumidityCase{"0.81", "x", {kBad}, false, 0, 0},  // stops before the pressure
                      HumidityCase{"abc", "1013", {kBad}, true, 0.7f, 1013},
                      HumidityCase{"0.75", "x", {kBadPressure}, true, 0.75f, 1000},
                      HumidityCase{"abc", "x", {kBad, kBadPressure}, true, 0.7f, 1000},
                      // The pressure's range is the command line's: 300 to 1100 hPa.
                      HumidityCase{"0.7", "-5", {kBadPressure}, true, 0.7f, 1000},
                      HumidityCase{"0.7", "0", {kBadPressure}, true, 0.7f, 1000},
                      HumidityCase{"0.7", "299,9", {kBadPressure}, true, 0.7f, 1000},
                      HumidityCase{"0.7", "1100.1", {kBadPressure}, true, 0.7f, 1000},
                      HumidityCase{"0.7", "300", {}, true, 0.7f, 300},
                      HumidityCase{"0.7", " 1100 ", {}, true, 0.7f, 1100},
                      // Numbers as on the command line: no exponent.
                      HumidityCase{"7e-1", "1013", {kBad}, true, 0.7f, 1013},
                      HumidityCase{"0.7", "1e3", {kBadPressure}, true, 0.7f, 1000},
                      // The decimal comma, as everywhere a number is typed.
                      HumidityCase{"0,65", "1013,25", {}, true, 0.65f, 1013.25f},
                      HumidityCase{"0,6,5", "1013", {kBad}, true, 0.7f, 1013}));

// The box's index is the stored channel itself, from 0 for Канал1 to 9 for Канал10. Since the box
// is not editable, no other text can be typed into it, and the save has no channel text to parse
// or refuse.
TEST(HumidityDialogList, WetChannelIsAlwaysOneOfTheTen) {
    AcquisitionSettings settings;
    settings.wetChannel = 0;
    RecordingNotice notice;
    CDlgSetParametrRh dialog(settings, notice);
    auto* wet = Control<QComboBox>(dialog, humidity_control::kWetChannel);
    EXPECT_FALSE(wet->isEditable());
    ASSERT_EQ(wet->count(), 10);
    EXPECT_EQ(wet->itemText(0), Q("Канал1"));
    EXPECT_EQ(wet->itemText(9), Q("Канал10"));
    EXPECT_EQ(wet->currentIndex(), 0);
    EXPECT_EQ(wet->accessibleName(), Q(text::kWetChannelLabel));
}

}  // namespace
