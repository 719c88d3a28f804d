#include "measuringsession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sessionfixture.h"

namespace {

// The session on a scripted instrument: channel 1 and the wet bulb.
class MeasuringSessionTest : public SessionFixture {
protected:
    MeasuringSessionTest() {
        std::vector<sim::Readings> readings;
        for (float value : {21.5f, 22.0f, 22.5f, 23.0f})
            readings.push_back(Channels({{1, value}, {10, value - 3}}));
        Script(readings);
    }
};

// Observers hear of each sample after the front end, in the order added, of
// a reset and of every tick; one removed hears nothing more.
TEST_F(MeasuringSessionTest, ObserversFollowTheFrontEnd) {
    struct Recorder : SampleObserver {
        Recorder(std::string tag, std::vector<std::string>& heard)
            : name(std::move(tag)), log(heard) {}
        void SampleStored(const SampleView& sample) override {
            log.push_back(name + std::to_string(sample.slot));
        }
        void StoreReset() override { log.push_back(name + "reset"); }
        void Ticked() override { ++ticks; }
        std::string name;
        std::vector<std::string>& log;
        int ticks = 0;
    };
    std::vector<std::string> log;
    Recorder first("a", log), second("b", log);
    session->onSampleStored = [&](int slot) { log.push_back("front" + std::to_string(slot)); };
    session->AddObserver(&first);
    session->AddObserver(&second);
    ASSERT_TRUE(session->Start());
    StoreSamples(1);
    session->Reset();
    session->RemoveObserver(&first);
    StoreSamples(1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"front0", "a0", "b0", "areset", "breset", "front0", "b0"}));
    EXPECT_GT(second.ticks, first.ticks);
    EXPECT_GT(first.ticks, 0);
}

TEST_F(MeasuringSessionTest, EachStoredSampleIsInTheJournalBeforeTheFrontEndHearsOfIt) {
    std::vector<int> told;
    session->onSampleStored = [&](int slot) {
        told.push_back(slot);
        EXPECT_TRUE(session->Journal().HasUnsavedSamples());
        EXPECT_EQ(session->Doc().SampleCount(), slot);  // the count not yet advanced
    };
    ASSERT_TRUE(session->Start());
    StoreSamples(3);
    session->Stop();
    EXPECT_FALSE(session->Running());
    EXPECT_EQ(told, (std::vector<int>{0, 1, 2}));

    const auto restored = RestoreInFreshSession();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->samples, 3);
    const CTarvikDoc& doc = session->Doc();
    ASSERT_EQ(doc.SampleCount(), 3);
    EXPECT_EQ(doc.Temperatures(0)[2], 22.5);
    EXPECT_EQ(doc.Temperatures(9)[2], 19.5);
    // What was restored is unsaved and in the new session's journal.
    EXPECT_TRUE(session->Journal().HasUnsavedSamples());
}

// The rotation of the tool's store moves a sample to another slot: the
// journal and the front end both get it where it ends up.
TEST_F(MeasuringSessionTest, APlacedSampleIsJournalledWhereItLands) {
    session->placeSample = [&](int slot) {
        if (slot < 2) return slot;
        CTarvikDoc& doc = session->Doc();
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            doc.Temperatures(k)[0] = doc.Temperatures(k)[slot];
        doc.SetTimeStamp(0, doc.TimeStamps()[slot]);
        doc.SetSampleCount(0);
        session->MarkSaved();  // the earlier samples are in files now
        return 0;
    };
    std::vector<int> told;
    session->onSampleStored = [&](int slot) { told.push_back(slot); };
    ASSERT_TRUE(session->Start());
    StoreSamples(2);
    for (int i = 0; i < 8 && told.size() < 3; ++i) session->Tick();
    session->Stop();
    EXPECT_EQ(told, (std::vector<int>{0, 1, 0}));

    const auto restored = RestoreInFreshSession();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->samples, 1);
    EXPECT_EQ(session->Doc().Temperatures(0)[0], 22.5);
}

// An earlier journal taken up is deleted, once the front end has shown what
// came back (its alarm lines lie beside it); a declined one is deleted too.
TEST_F(MeasuringSessionTest, AnAdoptedJournalIsDeletedAfterTheFrontEndHasShownIt) {
    ASSERT_TRUE(session->Start());
    StoreSamples(2);
    session->Stop();
    session->KeepJournal();
    session = std::make_unique<MeasuringSession>(program, line, notice, clock);
    std::string error;
    std::optional<UnfinishedJournal> found = UnfinishedJournal::Take(journalPath, &error);
    ASSERT_TRUE(found) << error;
    int shown = 0;
    const auto restored = session->Adopt(*found, &error, [&](const journal_format::Summary& s) {
        ++shown;
        EXPECT_EQ(s.samples, 2);
        EXPECT_EQ(session->Doc().SampleCount(), 2);
        EXPECT_TRUE(std::filesystem::exists(journalPath));
    });
    ASSERT_TRUE(restored) << error;
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(std::filesystem::exists(journalPath));
    EXPECT_TRUE(session->Journal().HasUnsavedSamples());  // in this session's journal now

    // Left again and declined: gone without a restore.
    ASSERT_TRUE(session->StartJournalAt(journalPath, &error)) << error;
    session->KeepJournal();
    session = std::make_unique<MeasuringSession>(program, line, notice, clock);
    std::optional<UnfinishedJournal> declined = UnfinishedJournal::Take(journalPath, &error);
    ASSERT_TRUE(declined) << error;
    MeasuringSession::Discard(*declined);
    EXPECT_FALSE(std::filesystem::exists(journalPath));
    EXPECT_EQ(session->Doc().SampleCount(), 0);
}

TEST_F(MeasuringSessionTest, AResetIsJournalledAndTold) {
    int resets = 0;
    session->onReset = [&] { ++resets; };
    ASSERT_TRUE(session->Start());
    StoreSamples(2);
    session->Reset();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(session->Running());  // a run goes on into slot 0
    EXPECT_EQ(session->Doc().SampleCount(), 0);
    EXPECT_FALSE(session->Journal().HasUnsavedSamples());
    StoreSamples(1);
    session->Stop();

    const auto restored = RestoreInFreshSession();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->samples, 1);
    EXPECT_EQ(session->Doc().Temperatures(0)[0], 22.5);
}

// The end of a run pushes the journal to the disk at once; a push left
// pending would start on the next due tick.
TEST_F(MeasuringSessionTest, TheEndOfARunPushesTheJournalAtOnce) {
    for (const bool byTick : {false, true}) {
        SCOPED_TRACE(byTick ? "ended by the failure limit" : "stopped");
        session = std::make_unique<MeasuringSession>(program, line, notice, clock);
        std::filesystem::remove(journalPath);
        std::string error;
        ASSERT_TRUE(session->StartJournalAt(journalPath, &error)) << error;
        ASSERT_TRUE(session->Start());
        StoreSamples(2);  // the first sample pushed, the second waiting for its time
        const int pushes = session->Journal().PushesStarted();
        if (byTick) {
            line.FailLine();
            for (int i = 0; i < 400 && session->Tick(); ++i) {
            }
            ASSERT_FALSE(session->Running());
        } else {
            EXPECT_FALSE(session->StartStop());
        }
        clock.now += CaptureJournal::kPushSeconds + 1;
        EXPECT_FALSE(session->Tick());
        EXPECT_EQ(session->Journal().PushesStarted(), pushes);
        clock.now = kStart;
    }
}

TEST_F(MeasuringSessionTest, ASavedOrOpenedStoreLeavesNoJournalUntilItChanges) {
    ASSERT_TRUE(session->Start());
    StoreSamples(2);
    session->Stop();
    const std::string file = (work.Path() / "day.kr").string();

    FileResult saved = session->Save((work.Path() / "none" / "day.kr").string(), 0x3FF);
    EXPECT_FALSE(saved.ok);
    EXPECT_TRUE(session->Journal().HasUnsavedSamples());  // a failed save keeps them unsaved

    saved = session->Save(file, 0x3FF);
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_FALSE(session->Journal().HasUnsavedSamples());
    EXPECT_FALSE(std::filesystem::exists(journalPath));

    session->Reset();
    const FileResult opened = session->Open(file);
    ASSERT_TRUE(opened.ok) << opened.message;
    EXPECT_EQ(session->Doc().SampleCount(), 2);
    EXPECT_FALSE(session->Journal().HasUnsavedSamples());  // what a file holds is saved
    EXPECT_FALSE(std::filesystem::exists(journalPath));
    // The next sample starts the journal again, with the opened samples.
    ASSERT_TRUE(session->Start());
    StoreSamples(1);
    EXPECT_TRUE(session->Journal().HasUnsavedSamples());
    const auto restored = RestoreInFreshSession();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->samples, 3);
}

}  // namespace
