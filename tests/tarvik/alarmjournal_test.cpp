#include "alarmjournal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "alarmline.h"
#include "capturejournal.h"
#include "journalfile.h"
#include "journalrestore.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using alarm_limits::Event;
using alarm_limits::Quantity;
using alarm_limits::State;

struct LineCase {
    Event event;
    const char* line;
};

class AlarmLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(AlarmLineTest, SaysTheChannelTheQuantityTheValueAndTheLimit) {
    EXPECT_EQ(alarm_limits::AlarmLine(GetParam().event), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Events, AlarmLineTest,
    testing::Values(
        LineCase{{Event::Kind::Transition, 2, Quantity::Temperature, State::Above, 31.25, 30},
                 "Канал3: температура 31,25 выше предела 30,00"},
        LineCase{{Event::Kind::Transition, 2, Quantity::Temperature, State::Normal, 29.4, {}},
                 "Канал3: температура 29,40 в норме"},
        LineCase{{Event::Kind::Transition, 9, Quantity::Temperature, State::Below, -20.5, -20},
                 "Канал10: температура -20,50 ниже предела -20,00"},
        LineCase{{Event::Kind::Transition, 0, Quantity::Humidity, State::Above, 61, 60},
                 "Канал1: влажность 61,00 выше предела 60,00"},
        LineCase{{Event::Kind::ReadingLost, 4, Quantity::Humidity, State::Above, 0, {}},
                 "Канал5: нет показания влажности, тревога остаётся"}));

class AlarmJournalTest : public testing::Test {
protected:
    TempWorkDir work;
    ScopedEnv state{"XDG_STATE_HOME", (work.Path() / "state").c_str()};
    FakeClock clock{1767333930};
};

// A kept line carries its local date; the pane gets it back without, and
// a line kept without a date comes back as it is.
TEST(AlarmJournalDate, DatedAndUndatedLines) {
    ScopedTimeZone zone("MSK-3");
    const std::string line = "23:59:59 Канал3: температура 31,25 выше";
    const std::string dated = alarm_journal::Dated(line, 1767387599);  // 2 Jan 2026, 23:59:59
    EXPECT_EQ(dated, "2026-01-02 " + line);
    EXPECT_EQ(alarm_journal::Dated(line, 1767387600), "2026-01-03 " + line);
    struct Case {
        std::string kept;
        std::string shown;
    };
    const Case cases[] = {{dated, line},
                          {line, line},
                          {"2026-01-02", "2026-01-02"},
                          {"2026-1-02 09:05:30 x", "2026-1-02 09:05:30 x"}};
    for (const Case& c : cases) EXPECT_EQ(alarm_journal::Undated(c.kept), c.shown) << c.kept;
}

TEST_F(AlarmJournalTest, KeepsWholeLinesInOrderAndDropsOneCutShort) {
    const std::string journal = (work.Path() / "a.journal").string();
    EXPECT_TRUE(alarm_journal::Read(journal).empty());  // none kept yet
    ASSERT_TRUE(alarm_journal::Append(journal, "09:05:30 Канал3: температура 31,25 выше"));
    ASSERT_TRUE(alarm_journal::Append(journal, "09:05:40 Канал3: температура 29,40 в норме"));
    std::ofstream(alarm_journal::PathBeside(journal), std::ios::app) << "09:05:50 Кан";
    EXPECT_EQ(alarm_journal::Read(journal),
              (std::vector<std::string>{"09:05:30 Канал3: температура 31,25 выше",
                                        "09:05:40 Канал3: температура 29,40 в норме"}));
    EXPECT_FALSE(alarm_journal::Append("", "no journal, no file"));
}

// The lines live and die with their journal: a save, a clean end, and a
// journal restored or declined take them along; a journal kept keeps them.
TEST_F(AlarmJournalTest, GoesWhereverItsJournalGoes) {
    CTarvikDoc doc;
    std::string error;
    {
        CaptureJournal kept(clock);
        ASSERT_TRUE(kept.CreateIn(journal_file::DefaultFolder(), &error)) << error;
        kept.AppendSample(doc, 0, 1);
        ASSERT_TRUE(alarm_journal::Append(kept.Path(), "kept"));
        kept.Keep();
    }
    auto journal = std::make_unique<CaptureJournal>(clock);
    ASSERT_TRUE(journal->CreateIn(journal_file::DefaultFolder(), &error)) << error;
    const std::string beside = alarm_journal::PathBeside(journal->Path());
    journal->AppendSample(doc, 0, 1);
    ASSERT_TRUE(alarm_journal::Append(journal->Path(), "saved"));
    journal->MarkSaved();
    EXPECT_FALSE(fs::exists(beside));
    journal->AppendSample(doc, 1, 1);
    ASSERT_TRUE(alarm_journal::Append(journal->Path(), "ended"));
    EXPECT_TRUE(fs::exists(beside));
    journal.reset();  // the clean end
    EXPECT_FALSE(fs::exists(beside));

    std::vector<std::string> notes;
    std::vector<UnfinishedJournal> found =
        FindUnfinishedJournals(journal_file::DefaultFolder(), &notes);
    ASSERT_EQ(found.size(), 1u);  // the file beside it is no journal of its own
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(alarm_journal::Read(found[0].Path()), std::vector<std::string>{"kept"});
    found[0].Delete();
    EXPECT_FALSE(fs::exists(alarm_journal::PathBeside(found[0].Path())));
}

}  // namespace
