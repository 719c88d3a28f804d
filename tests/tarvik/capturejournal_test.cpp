// The capture journal without an instrument: what a journal restores, how a
// damaged one is read, the lock between programs, saving and pushing.
#include "capturejournal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "acquisitionrun.h"
#include "fakeserialline.h"
#include "journalfile.h"
#include "journalformat.h"
#include "journalrestore.h"
#include "tarviktexts.h"
#include "testsupport.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kStart = 1767333930;

// Stores a sample as the run does and tells the journal; held: the present
// channels whose reading was refused.
void StoreSample(CTarvikDoc& doc, CaptureJournal& journal, std::uint16_t mask, double base,
                 std::int32_t stamp, std::uint16_t held = 0) {
    const int slot = doc.SampleCount();
    CTarvikDoc::ChannelValues values{};
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) values[static_cast<std::size_t>(k)] = base + k;
    doc.StoreTemperatures(slot, mask, values);
    doc.SetTimeStamp(slot, stamp);
    doc.HeldChannels()[slot] = held;
    journal.AppendSample(doc, slot, mask);
    doc.AdvanceSampleCount();
}

void ExpectSameStore(const CTarvikDoc& expected, const CTarvikDoc& actual) {
    ASSERT_EQ(actual.SampleCount(), expected.SampleCount());
    for (int i = 0; i < expected.SampleCount(); ++i) {
        ASSERT_EQ(actual.TimeStamps()[i], expected.TimeStamps()[i]) << "slot " << i;
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            ASSERT_EQ(actual.Temperatures(k)[i], expected.Temperatures(k)[i])
                << "slot " << i << " channel " << k + 1;
    }
}

class JournalTest : public ::testing::Test {
protected:
    // What a crashed program leaves: the file, not deleted at the end.
    std::vector<std::uint8_t> Leave(std::unique_ptr<CaptureJournal>& left) {
        const std::string path = left->Path();
        left->Keep();
        left.reset();
        return ReadFileBytes(path);
    }

    TempWorkDir dir;
    ScopedTimeZone tz{"UTC"};
    FakeClock clock{kStart};
    CTarvikDoc doc;
    std::unique_ptr<CaptureJournal> journal = std::make_unique<CaptureJournal>(clock);
    std::vector<std::string> notes;  // what the search for journals has to say
};

TEST_F(JournalTest, ResetAndOpenedFileRestoreAsTheStoreHeldThem) {
    std::string error;
    ASSERT_TRUE(journal->CreateIn((dir.Path() / "state").string(), &error)) << error;
    StoreSample(doc, *journal, 0x3FF, 10, kStart);
    StoreSample(doc, *journal, 0x005, 20, kStart + 1);  // channels 1 and 3 only
    doc.Clear();
    journal->RecordReset();
    StoreSample(doc, *journal, 0x3FF, 30, kStart + 2);
    // A file opened over it: three samples of channel 2; the others keep
    // what their slots held, which the journal must carry too.
    doc.SetSampleCount(3);
    for (int i = 0; i < 3; ++i) {
        doc.Temperatures(1)[i] = 100 + i;
        doc.SetTimeStamp(i, kStart - 100 + i);
    }
    journal->RecordContent(doc);
    StoreSample(doc, *journal, 0x200, -5.5, kStart + 3);
    const auto bytes = Leave(journal);

    CTarvikDoc restored;
    restored.Temperatures(4)[7] = 99;  // whatever a store held before is gone
    const journal_format::Summary summary =
        journal_format::Replay(bytes.data(), bytes.size(), restored);
    EXPECT_TRUE(summary.header);
    EXPECT_EQ(summary.dropped, 0);
    EXPECT_EQ(summary.samples, 4);
    EXPECT_EQ(summary.firstStamp, kStart - 100);
    EXPECT_EQ(summary.lastStamp, kStart + 3);
    ExpectSameStore(doc, restored);
    EXPECT_EQ(restored.Temperatures(4)[7], CTarvikDoc::kNoValue);
    EXPECT_EQ(restored.Temperatures(0)[3], CTarvikDoc::kNoValue);  // channel 1 absent at slot 3
}

// Which values were held (refused readings) comes back with the samples:
// from the samples' own records, from a store recorded whole (a restore
// written again), and nothing held where a reset or a sample overwrote it.
TEST_F(JournalTest, HeldValuesComeBackAsHeld) {
    std::string error;
    ASSERT_TRUE(journal->CreateIn((dir.Path() / "state").string(), &error)) << error;
    StoreSample(doc, *journal, 0x3FF, 10, kStart, 0x005);
    doc.Clear();
    journal->RecordReset();
    StoreSample(doc, *journal, 0x3FF, 20, kStart + 1, 0x200);
    StoreSample(doc, *journal, 0x3FF, 30, kStart + 2);
    journal->RecordContent(doc);  // as after a restore
    StoreSample(doc, *journal, 0x003, 40, kStart + 3, 0x002);
    const auto bytes = Leave(journal);

    CTarvikDoc restored;
    restored.HeldChannels()[3] = 0x3FF;  // whatever a store held before is gone
    const journal_format::Summary summary =
        journal_format::Replay(bytes.data(), bytes.size(), restored);
    EXPECT_EQ(summary.dropped, 0);
    ASSERT_EQ(restored.SampleCount(), 3);
    ExpectSameStore(doc, restored);
    const std::vector<std::uint16_t> held(restored.HeldChannels(), restored.HeldChannels() + 4);
    EXPECT_EQ(held, (std::vector<std::uint16_t>{0x200, 0, 0x002, 0}));
}

TEST_F(JournalTest, ACutAtAnyByteKeepsEveryWholeRecordBeforeIt) {
    std::string error;
    ASSERT_TRUE(journal->CreateAt("cut.journal", &error)) << error;
    constexpr int kSamples = 4;
    for (int i = 0; i < kSamples; ++i) StoreSample(doc, *journal, 0x3FF, i, kStart + i);
    const auto bytes = Leave(journal);
    ASSERT_EQ(bytes.size(), journal_format::kHeaderSize + kSamples * journal_format::kRecordSize);

    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        const std::size_t whole =
            cut < journal_format::kHeaderSize
                ? 0
                : (cut - journal_format::kHeaderSize) / journal_format::kRecordSize;
        const bool torn = cut < journal_format::kHeaderSize
                              ? cut > 0
                              : (cut - journal_format::kHeaderSize) % journal_format::kRecordSize;
        CTarvikDoc restored;
        const auto summary = journal_format::Replay(bytes.data(), cut, restored);
        ASSERT_EQ(summary.samples, static_cast<int>(whole)) << "cut at " << cut;
        ASSERT_EQ(summary.dropped, torn ? 1 : 0) << "cut at " << cut;
        for (std::size_t i = 0; i < whole; ++i)
            ASSERT_EQ(restored.Temperatures(9)[i], static_cast<double>(i) + 9) << "cut at " << cut;
    }
}

// A journal read from a file arrives in pieces whose ends fall anywhere:
// inside the header, inside a record, on a record's end.
TEST_F(JournalTest, PiecesOfAnySizeRestoreWhatTheWholeBytesDo) {
    std::string error;
    ASSERT_TRUE(journal->CreateAt("pieces.journal", &error)) << error;
    // More samples than the restore gathers before writing them out, then a
    // reset: the slots beyond the new count must come back empty.
    for (int i = 0; i < 600; ++i) StoreSample(doc, *journal, 0x3FF, i, kStart + i);
    doc.Clear();
    journal->RecordReset();
    for (int i = 0; i < 5; ++i) StoreSample(doc, *journal, 0x3FF, 1000 + i, kStart + 700 + i);
    doc.Clear();
    journal->RecordReset();
    StoreSample(doc, *journal, 0x3FF, 2000, kStart + 800);
    StoreSample(doc, *journal, 0x006, 2001, kStart + 801);
    StoreSample(doc, *journal, 0x3FF, 2002, kStart + 802);
    auto bytes = Leave(journal);
    const std::size_t lastRecord = bytes.size() - journal_format::kRecordSize;
    bytes[lastRecord - journal_format::kRecordSize + 30] ^= 1;  // the sample of 2001 damaged
    bytes.resize(bytes.size() - 10);                            // and the last one torn

    CTarvikDoc whole;
    const journal_format::Summary expected =
        journal_format::Replay(bytes.data(), bytes.size(), whole);
    ASSERT_EQ(expected.samples, 1);
    ASSERT_EQ(expected.dropped, 2);
    ASSERT_EQ(whole.Temperatures(0)[0], 2000.0);
    ASSERT_EQ(whole.Temperatures(0)[1], CTarvikDoc::kNoValue);  // held 1001 before the reset
    ASSERT_EQ(whole.Temperatures(0)[599], CTarvikDoc::kNoValue);

    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{95}, std::size_t{96},
          std::size_t{97}, std::size_t{4096}}) {
        journal_format::Replayer summarizer;
        CTarvikDoc restored;
        restored.Humidities(3)[2] = 55;  // a store that held something: all of it goes
        restored.Temperatures(5)[900] = 1;
        journal_format::Replayer replayer(restored);
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::size_t size = std::min(piece, bytes.size() - at);
            summarizer.Add(bytes.data() + at, size);
            replayer.Add(bytes.data() + at, size);
        }
        for (const journal_format::Summary& got : {summarizer.Finish(), replayer.Finish()}) {
            EXPECT_EQ(got.samples, expected.samples) << "pieces of " << piece;
            EXPECT_EQ(got.records, expected.records) << "pieces of " << piece;
            EXPECT_EQ(got.dropped, expected.dropped) << "pieces of " << piece;
            EXPECT_EQ(got.damagedRecords, expected.damagedRecords) << "pieces of " << piece;
            EXPECT_EQ(got.lastStamp, expected.lastStamp) << "pieces of " << piece;
        }
        for (int i = 0; i < 700; ++i)
            for (int k = 0; k < CTarvikDoc::kChannels; ++k)
                ASSERT_EQ(restored.Temperatures(k)[i], whole.Temperatures(k)[i])
                    << "pieces of " << piece << ", slot " << i << ", channel " << k + 1;
        EXPECT_EQ(restored.Temperatures(5)[900], CTarvikDoc::kNoValue);
        EXPECT_EQ(restored.Humidities(3)[2], CTarvikDoc::kNoValue);
    }
}

// Four samples, channel 1 holding 0, 1, 2, 3 and stamps kStart + 0 … 3: the
// first two as the content of an opened file (records 2 to 4: the count,
// then a record per slot) over two earlier samples of other values
// (records 0 and 1), the others stored (records 5 and 6). Each damage must
// leave exactly the readable samples, in order, and no row for a dropped
// one, nor an earlier sample in its place; read at once, as summed up for
// the question, and as a restore at start replays it.
TEST_F(JournalTest, DamagedJournalsGiveBackTheReadableSamplesAndNoRowForADroppedOne) {
    using Bytes = std::vector<std::uint8_t>;
    std::string error;
    ASSERT_TRUE(journal->CreateAt("damaged.journal", &error)) << error;
    StoreSample(doc, *journal, 0x3FF, 100, kStart + 100);
    StoreSample(doc, *journal, 0x3FF, 101, kStart + 101);
    for (int i = 0; i < 2; ++i) {  // a file opened over them
        for (int k = 0; k < CTarvikDoc::kChannels; ++k) doc.Temperatures(k)[i] = i + k;
        doc.SetTimeStamp(i, static_cast<std::int32_t>(kStart + i));
    }
    journal->RecordContent(doc);
    StoreSample(doc, *journal, 0x3FF, 2, kStart + 2);
    StoreSample(doc, *journal, 0x3FF, 3, kStart + 3);
    const Bytes whole = Leave(journal);
    const auto record = [](int n) {
        return journal_format::kHeaderSize +
               static_cast<std::size_t>(n) * journal_format::kRecordSize;
    };

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::vector<int> kept;  // channel 1's values, one a sample
        int dropped;
        bool headerDamaged;
    };
    const std::vector<Case> cases = {
        {"none", [](Bytes&) {}, {0, 1, 2, 3}, 0, false},
        {"a stored sample", [&](Bytes& b) { b[record(5) + 20] ^= 1; }, {0, 1, 3}, 1, false},
        {"a slot of the content", [&](Bytes& b) { b[record(4) + 9] ^= 4; }, {0, 2, 3}, 1, false},
        {"the first and the last",
         [&](Bytes& b) {
             b[record(3) + 30] ^= 1;
             b[record(6) + 30] ^= 1;
         },
         {1, 2},
         2,
         false},
        {"the count of the content",
         [&](Bytes& b) { b[record(2) + 5] ^= 1; },
         {0, 1, 2, 3},
         1,
         false},
        {"the last one torn", [](Bytes& b) { b.resize(b.size() - 10); }, {0, 1, 2}, 1, false},
        {"the header", [](Bytes& b) { b[3] = 'X'; }, {0, 1, 2, 3}, 0, true},
        {"the header's sum and a sample",
         [&](Bytes& b) {
             b[13] ^= 1;
             b[record(5) + 50] ^= 1;
         },
         {0, 1, 3},
         1,
         true},
        {"everything but the header cut away", [](Bytes& b) { b.resize(10); }, {}, 1, true},
        {"a file of no bytes", [](Bytes& b) { b.clear(); }, {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = whole;
        c.damage(bytes);
        WriteFileBytes("damaged.journal", bytes);
        std::optional<UnfinishedJournal> found = UnfinishedJournal::Take("damaged.journal", &error);
        ASSERT_TRUE(found) << error;
        const journal_format::Summary asked = found->Summary();
        CTarvikDoc atOnce, atStart;
        atStart.Temperatures(0)[3] = 99;  // whatever a store held before is gone
        const auto replayed = journal_format::Replay(bytes.data(), bytes.size(), atOnce);
        const auto restored = found->RestoreInto(atStart, nullptr, &error);
        ASSERT_TRUE(restored) << error;
        const int samples = static_cast<int>(c.kept.size());
        for (const journal_format::Summary& got : {asked, replayed, *restored}) {
            EXPECT_EQ(got.samples, samples);
            EXPECT_EQ(got.dropped, c.dropped);
            EXPECT_EQ(got.headerDamaged, c.headerDamaged);
            if (samples == 0) continue;
            EXPECT_EQ(got.firstStamp, kStart + c.kept.front());
            EXPECT_EQ(got.lastStamp, kStart + c.kept.back());
        }
        for (const CTarvikDoc* store : {&atOnce, &atStart}) {
            ASSERT_EQ(store->SampleCount(), samples);
            for (int i = 0; i < samples; ++i) {
                const int value = c.kept[static_cast<std::size_t>(i)];
                EXPECT_EQ(store->Temperatures(0)[i], value) << "row " << i;
                EXPECT_EQ(store->Temperatures(9)[i], value + 9) << "row " << i;
                EXPECT_EQ(store->TimeStamps()[i], kStart + value) << "row " << i;
            }
            for (int i = samples; i < 4; ++i)
                EXPECT_EQ(store->Temperatures(0)[i], CTarvikDoc::kNoValue) << "slot " << i;
        }
    }
}

// Journal bytes made record by record, as no program would write them.
struct JournalBytes {
    JournalBytes() {
        const auto header = journal_format::EncodeHeader();
        bytes.assign(header.begin(), header.end());
    }
    // A sample in each slot from first on, channel 1 holding its slot.
    JournalBytes& Samples(int first, int count) {
        journal_format::Record record;
        record.presentMask = 0x3FF;
        for (int slot = first; slot < first + count; ++slot) {
            record.slot = slot;
            record.stamp = static_cast<std::int32_t>(kStart + slot);
            record.temperatures.fill(slot);
            bytes.resize(bytes.size() + journal_format::kRecordSize);
            journal_format::EncodeRecord(record,
                                         bytes.data() + bytes.size() - journal_format::kRecordSize);
        }
        return *this;
    }
    // count records of zeros, as a hole in a file reads.
    JournalBytes& Damaged(std::size_t count) {
        bytes.resize(bytes.size() + count * journal_format::kRecordSize, 0);
        return *this;
    }
    std::vector<std::uint8_t> bytes;
};

// A journal of a whole day: a record for every slot, the last one included
// (an earlier version of the run kept a sample there), and one damaged
// record below it. Both ways of reading must stay inside the store, agree,
// and count every sample.
TEST(JournalReplayTest, AFullStoreWithADroppedRecordStaysInsideTheStore) {
    constexpr int kDropped = 5;
    auto bytes = JournalBytes().Samples(0, CTarvikDoc::kSlots).bytes;
    bytes[journal_format::kHeaderSize + kDropped * journal_format::kRecordSize + 20] ^= 1;

    const journal_format::Summary asked = journal_format::Summarize(bytes.data(), bytes.size());
    auto restored = std::make_unique<CTarvikDoc>();
    const journal_format::Summary replayed =
        journal_format::Replay(bytes.data(), bytes.size(), *restored);
    constexpr int kRows = CTarvikDoc::kSlots - 1;  // every slot's sample less the dropped one
    for (const journal_format::Summary& got : {asked, replayed}) {
        EXPECT_EQ(got.samples, kRows);
        EXPECT_EQ(got.dropped, 1);
        EXPECT_EQ(got.firstStamp, kStart);
        EXPECT_EQ(got.lastStamp, kStart + CTarvikDoc::kLastSlot);
    }
    ASSERT_EQ(restored->SampleCount(), kRows);
    EXPECT_EQ(restored->Temperatures(0)[kDropped], kDropped + 1);
    EXPECT_EQ(restored->TimeStamps()[kRows - 1], kStart + CTarvikDoc::kLastSlot);
    EXPECT_EQ(restored->Temperatures(9)[kRows], CTarvikDoc::kNoValue);

    // Undamaged, the last slot's sample is counted; the store keeps it
    // past its count, where a file cannot.
    const auto whole = JournalBytes().Samples(0, CTarvikDoc::kSlots).bytes;
    const journal_format::Summary all =
        journal_format::Replay(whole.data(), whole.size(), *restored);
    EXPECT_EQ(all.samples, CTarvikDoc::kSlots);
    EXPECT_EQ(all.lastStamp, kStart + CTarvikDoc::kLastSlot);
    EXPECT_EQ(restored->SampleCount(), CTarvikDoc::kLastSlot);
    EXPECT_EQ(restored->Temperatures(0)[CTarvikDoc::kLastSlot], CTarvikDoc::kLastSlot);
}

// A long damaged tail (a hole, a hostile file) ends the reading; a shorter
// damaged run hides nothing behind it; the list of damaged records never
// grows past its limit, and every way of reading agrees all the same.
TEST(JournalReplayTest, ALongDamagedRunEndsTheReadingAndTheDamagedListStaysBounded) {
    using journal_format::kDamagedRun;
    using journal_format::kListedDamaged;
    JournalBytes alternating;
    for (std::size_t i = 0; i <= kListedDamaged; ++i)
        alternating.Samples(static_cast<int>(i % 1000), 1).Damaged(1);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int samples;
        std::size_t dropped;
        bool stopped;
    };
    const Case cases[] = {
        {"a run one short of the limit",
         JournalBytes().Samples(0, 3).Damaged(kDamagedRun - 1).Samples(3, 2).bytes, 5,
         kDamagedRun - 1, false},
        {"a run as long as the limit",
         JournalBytes().Samples(0, 3).Damaged(kDamagedRun).Samples(3, 2).bytes, 3, kDamagedRun,
         true},
        {"nothing but a long run", JournalBytes().Damaged(kDamagedRun + 7).bytes, 0, kDamagedRun,
         true},
        {"more damaged records than the list holds", alternating.bytes,
         static_cast<int>(kListedDamaged % 1000) + 1, kListedDamaged + 1, false},
    };
    auto restored = std::make_unique<CTarvikDoc>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const journal_format::Summary asked =
            journal_format::Summarize(c.bytes.data(), c.bytes.size());
        EXPECT_LE(asked.damagedRecords.size(), kListedDamaged);
        journal_format::Replayer pieced(*restored, &asked);
        for (std::size_t at = 0; at < c.bytes.size() && !pieced.Done(); at += 4096)
            pieced.Add(c.bytes.data() + at, std::min<std::size_t>(4096, c.bytes.size() - at));
        const journal_format::Summary checked = pieced.Finish();
        const journal_format::Summary replayed =
            journal_format::Replay(c.bytes.data(), c.bytes.size(), *restored);
        for (const journal_format::Summary& got : {asked, checked, replayed}) {
            EXPECT_EQ(got.samples, c.samples);
            EXPECT_EQ(static_cast<std::size_t>(got.dropped), c.dropped);
            EXPECT_EQ(got.stopped, c.stopped);
            EXPECT_EQ(got.damagedRecords, asked.damagedRecords);
        }
        EXPECT_EQ(restored->SampleCount(), c.samples);
        if (c.samples > 0) {
            EXPECT_EQ(restored->Temperatures(0)[c.samples - 1], c.samples - 1);
        }
    }
}

// A header and a sparse tail of a gigabyte: the start reads a few
// megabytes, not the whole file, and restores what stands before the hole.
TEST_F(JournalTest, AHugeHoleBehindTheRecordsIsNotReadToItsEnd) {
    WriteFileBytes("holed.journal", JournalBytes().Samples(0, 3).bytes);
    ASSERT_EQ(truncate("holed.journal", off_t{1} << 30), 0);
    std::string error;
    std::optional<UnfinishedJournal> found = UnfinishedJournal::Take("holed.journal", &error);
    ASSERT_TRUE(found) << error;
    EXPECT_EQ(found->Summary().samples, 3);
    EXPECT_TRUE(found->Summary().stopped);
    EXPECT_LT(found->Size(), std::size_t{64} << 20);
    const auto restored = found->RestoreInto(doc, nullptr, &error);
    ASSERT_TRUE(restored) << error;
    EXPECT_EQ(doc.SampleCount(), 3);
    EXPECT_NE(RestoredLine(*restored).find(tarvik_text::kJournalStopped), std::string::npos);
}

TEST_F(JournalTest, AJournalOfAnotherFormatIsNotReadButNamed) {
    std::string error;
    ASSERT_TRUE(journal->CreateAt("newer.journal", &error)) << error;
    StoreSample(doc, *journal, 0x3FF, 1, kStart);
    const auto written = Leave(journal);
    const struct {
        const char* name;
        std::size_t at;  // the header byte changed, its sum made whole again
        std::uint8_t value;
        std::uint16_t version;
        const char* refusal;
    } cases[] = {
        {"version 2", 4, 2, 2,
         "newer.journal: a capture journal of version 2; this program reads version 1"},
        {"records of 100 bytes", 6, 100, 1,
         "newer.journal: a capture journal with records of 100 bytes; this program reads "
         "records of 96 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = written;
        bytes[c.at] = c.value;
        const std::uint32_t sum = journal_format::Checksum(bytes.data(), 12);
        std::memcpy(bytes.data() + 12, &sum, sizeof sum);

        const journal_format::Summary summary =
            journal_format::Summarize(bytes.data(), bytes.size());
        EXPECT_FALSE(summary.header);
        EXPECT_FALSE(summary.headerDamaged);
        EXPECT_EQ(summary.version, c.version);
        EXPECT_EQ(summary.samples, 0);
        EXPECT_EQ(summary.dropped, 0);
        WriteFileBytes("newer.journal", bytes);
        const std::optional<UnfinishedJournal> found =
            UnfinishedJournal::Take("newer.journal", &error);
        ASSERT_TRUE(found) << error;
        EXPECT_EQ(found->Refusal(), c.refusal);
    }
}

// What a starting program does with each journal it finds that cannot be
// offered as it stands.
TEST_F(JournalTest, StartMovesAsideWhatCannotBeReadAndSaysWhatItFound) {
    const std::string folder = (dir.Path() / "state").string();
    std::string error;
    ASSERT_TRUE(journal_file::MakeFolder(folder, &error)) << error;
    ASSERT_TRUE(journal->CreateAt(folder + "/good.journal", &error)) << error;
    StoreSample(doc, *journal, 0x3FF, 1, kStart);
    StoreSample(doc, *journal, 0x3FF, 2, kStart + 1);
    const auto good = Leave(journal);
    const auto header = std::vector<std::uint8_t>(good.begin(), good.begin() + 16);
    auto badRecords = good;
    badRecords[16 + 40] ^= 1;
    badRecords[16 + 96 + 40] ^= 1;
    auto salvage = good;
    salvage[0] = 0;
    auto newer = good;
    newer[4] = 3;
    const std::uint32_t sum = journal_format::Checksum(newer.data(), 12);
    std::memcpy(newer.data() + 12, &sum, sizeof sum);
    fs::remove(folder + "/good.journal");

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* note;  // the pane line's finding; nullptr: none
        bool movedAside;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "файл пуст", true},
        {"header", std::vector<std::uint8_t>(16, 0x55), "заголовок повреждён, целых записей нет",
         true},
        {"records", badRecords, "все записи повреждены", true},
        {"clean", header, nullptr, false},
        {"newer", newer, "записан другой версией программы (версия формата 3)", false},
        {"salvage", salvage, nullptr, false},
    };
    for (const Case& c : cases) WriteFileBytes(folder + "/" + c.name + ".journal", c.bytes);
    WriteFileBytes(folder + "/empty.journal.damaged", {'x'});  // an earlier one stays

    std::vector<UnfinishedJournal> found = FindUnfinishedJournals(folder, &notes);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(fs::path(found[0].Path()).filename(), "salvage.journal");
    EXPECT_EQ(found[0].Summary().samples, 2);
    found.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name + ".journal";
        std::vector<std::string> lines;
        for (const std::string& note : notes)
            if (note.find(path + " ") != std::string::npos) lines.push_back(note);
        ASSERT_EQ(lines.size(), c.note ? 1u : 0u);
        if (c.note) {
            EXPECT_NE(lines[0].find(c.note), std::string::npos) << lines[0];
        }
        EXPECT_EQ(fs::exists(path), !c.movedAside && std::string(c.name) != "clean");
        if (!c.movedAside) continue;
        const std::string aside =
            path + (std::string(c.name) == "empty" ? ".damaged-2" : ".damaged");
        EXPECT_EQ(ReadFileBytes(aside), c.bytes);
        EXPECT_NE(lines[0].find("перенесён в " + aside), std::string::npos) << lines[0];
    }
    EXPECT_EQ(ReadFileBytes(folder + "/empty.journal.damaged"), std::vector<std::uint8_t>{'x'});

    // Said once: the next start finds only the other version's journal again.
    notes.clear();
    EXPECT_EQ(FindUnfinishedJournals(folder, &notes).size(), 1u);  // salvage, not yet restored
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("newer.journal"), std::string::npos);
}

// Restored with the humidity settings in force, the samples get the
// humidities a live run gave them, value for value: a channel absent from a
// sample has none, nor has any channel in a sample without its wet reading.
TEST_F(JournalTest, RestoredSamplesGetTheHumiditiesALiveRunGaveThem) {
    AcquisitionSettings settings;
    settings.wetChannel = 3;
    settings.coefficient = 0.8f;
    settings.pressure = 990.0f;
    Readings readings;
    ProgramState program{clock};
    CIniFile iniFile;
    RecordingNotice notice;
    FakeSerialLine line;
    AcquisitionRun run(doc, settings, readings, program, line, iniFile, notice, clock);
    DerivedSeries derived(doc);
    run.derived = &derived;  // as the session derives them
    std::string error;
    ASSERT_TRUE(journal->CreateAt("wet.journal", &error)) << error;
    run.onSampleStored = [&](int slot) { journal->AppendSample(doc, slot, readings.presentMask); };
    const std::uint16_t masks[] = {0x3FF, 0x00F, 0x3F7 /* no wet reading */, 0x3FF};
    for (int slot = 0; slot < 4; ++slot) {
        readings.presentMask = masks[slot];
        for (std::size_t k = 0; k < 10; ++k)
            readings.currentTemperatures[k] = 15.0 + 0.7 * static_cast<double>(k) + slot;
        ASSERT_TRUE(run.StoreSample());
    }
    Leave(journal);

    std::optional<UnfinishedJournal> found = UnfinishedJournal::Take("wet.journal", &error);
    ASSERT_TRUE(found) << error;
    CTarvikDoc restored, withoutSettings;
    restored.Humidities(6)[1] = 55;  // whatever the store held before is gone
    ASSERT_TRUE(found->RestoreInto(restored, &settings, &error)) << error;
    ASSERT_TRUE(found->RestoreInto(withoutSettings, nullptr, &error)) << error;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
            const double live = doc.Humidities(k)[i];
            const double got = restored.Humidities(k)[i];
            EXPECT_EQ(got, live) << "slot " << i << " channel " << k + 1;
            EXPECT_EQ(withoutSettings.Humidities(k)[i], CTarvikDoc::kNoValue);
        }
    EXPECT_EQ(restored.Humidities(3)[0], CTarvikDoc::kNoValue);  // the wet bulb has none
    EXPECT_LT(restored.Humidities(9)[0], 100.0);  // a dry channel, warmer than the wet one
    EXPECT_EQ(restored.Humidities(6)[1], CTarvikDoc::kNoValue);
    EXPECT_EQ(restored.Humidities(0)[2], CTarvikDoc::kNoValue);  // no wet reading
}

TEST_F(JournalTest, TwoProgramsNeverShareAJournal) {
    const std::string folder = (dir.Path() / "state").string();
    std::string error;
    ASSERT_TRUE(journal->CreateIn(folder, &error)) << error;
    StoreSample(doc, *journal, 0x3FF, 1, kStart);
    CaptureJournal other(clock);
    ASSERT_TRUE(other.CreateIn(folder, &error)) << error;
    EXPECT_NE(other.Path(), journal->Path());

    // Both are alive: a third program starting finds nothing to restore,
    // and cannot take either file by name.
    EXPECT_TRUE(FindUnfinishedJournals(folder, &notes).empty());
    EXPECT_FALSE(UnfinishedJournal::Take(journal->Path(), &error));
    EXPECT_NE(error.find(tarvik_text::kJournalInUse), std::string::npos);
    CaptureJournal sameName(clock);
    EXPECT_FALSE(sameName.CreateAt(journal->Path(), &error));

    // The first ends without a clean end: one starting program takes it,
    // a second one starting meanwhile does not.
    const std::string path = journal->Path();
    Leave(journal);
    std::vector<UnfinishedJournal> first = FindUnfinishedJournals(folder, &notes);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Path(), path);
    EXPECT_EQ(first[0].Summary().samples, 1);
    EXPECT_TRUE(FindUnfinishedJournals(folder, &notes).empty());
    first[0].Delete();
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(JournalTest, StartFindsNewestFirstAndDropsEmptyJournals) {
    const std::string folder = (dir.Path() / "state").string();
    std::string error;
    ASSERT_TRUE(journal_file::MakeFolder(folder, &error)) << error;
    ASSERT_TRUE(journal->CreateAt(folder + "/a.journal", &error)) << error;
    StoreSample(doc, *journal, 0x3FF, 1, kStart);
    Leave(journal);
    fs::last_write_time(folder + "/a.journal",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));

    CTarvikDoc newer;
    auto second = std::make_unique<CaptureJournal>(clock);
    ASSERT_TRUE(second->CreateAt(folder + "/b.journal", &error)) << error;
    StoreSample(newer, *second, 0x3FF, 1, kStart + 7200);
    StoreSample(newer, *second, 0x3FF, 1, kStart + 7201);
    Leave(second);
    auto empty = std::make_unique<CaptureJournal>(clock);
    ASSERT_TRUE(empty->CreateAt(folder + "/c.journal", &error)) << error;
    Leave(empty);

    std::vector<UnfinishedJournal> found = FindUnfinishedJournals(folder, &notes);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(fs::path(found[0].Path()).filename(), "b.journal");
    EXPECT_FALSE(fs::exists(folder + "/c.journal"));
    EXPECT_EQ(RestoreQuestion(found[0].Summary()),
              "Найдены измерения, не сохранённые при прошлом завершении программы (2 отсчёта, с "
              "02.01.2026 08:05:30 по 02.01.2026 08:05:31). Восстановить?");
    journal_format::Summary damaged = found[0].Summary();
    damaged.dropped = 3;
    EXPECT_EQ(RestoredLine(damaged),
              " Восстановлены измерения прошлого сеанса: 2 отсчёта, повреждённых записей "
              "отброшено: 3");
}

TEST_F(JournalTest, ASaveDeletesTheJournalAndTheNextSampleStartsItWithTheStore) {
    std::string error;
    ASSERT_TRUE(journal->CreateAt("saved.journal", &error)) << error;
    EXPECT_FALSE(journal->HasUnsavedSamples());
    StoreSample(doc, *journal, 0x3FF, 1, kStart);
    StoreSample(doc, *journal, 0x3FF, 2, kStart + 1);
    EXPECT_TRUE(journal->HasUnsavedSamples());

    journal->MarkSaved();
    EXPECT_FALSE(journal->HasUnsavedSamples());
    EXPECT_FALSE(fs::exists("saved.journal"));

    StoreSample(doc, *journal, 0x001, 3, kStart + 2);
    EXPECT_TRUE(journal->HasUnsavedSamples());
    const auto bytes = Leave(journal);
    CTarvikDoc restored;
    EXPECT_EQ(journal_format::Replay(bytes.data(), bytes.size(), restored).samples, 3);
    ExpectSameStore(doc, restored);

    // A reset leaves nothing to save; an opened file is unsaved again.
    CaptureJournal tracker(clock);
    StoreSample(doc, tracker, 0x3FF, 1, kStart);
    tracker.RecordReset();
    EXPECT_FALSE(tracker.HasUnsavedSamples());
    tracker.RecordContent(doc);
    EXPECT_TRUE(tracker.HasUnsavedSamples());
}

TEST_F(JournalTest, PushesAtMostEveryFewSecondsAndOnlyWhenSomethingIsNew) {
    std::string error;
    ASSERT_TRUE(journal->CreateAt("push.journal", &error)) << error;
    StoreSample(doc, *journal, 0x3FF, 1, kStart);  // t = 0: not due yet
    clock.now += 1;
    StoreSample(doc, *journal, 0x3FF, 1, kStart + 1);
    EXPECT_EQ(journal->PushesStarted(), 0);
    clock.now += CaptureJournal::kPushSeconds - 1;
    journal->PushIfDue();  // the owner's tick, no new sample
    EXPECT_EQ(journal->PushesStarted(), 1);
    clock.now += 60;
    journal->PushIfDue();  // nothing new since
    EXPECT_EQ(journal->PushesStarted(), 1);
    StoreSample(doc, *journal, 0x3FF, 1, kStart + 62);  // long overdue: at once
    EXPECT_EQ(journal->PushesStarted(), 2);
    journal->Flush();
}

TEST_F(JournalTest, TheStateFolderFollowsTheBaseDirectoryRules) {
    const char* oldState = std::getenv("XDG_STATE_HOME");
    const std::string saved = oldState ? oldState : "";
    setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
    EXPECT_EQ(journal_file::DefaultFolder(), "/var/tmp/state/klv7306");
    setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_EQ(journal_file::DefaultFolder(),
              std::string(std::getenv("HOME")) + "/.local/state/klv7306");
    if (oldState)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

}  // namespace

TEST(JournalChecksumTest, IsCrc32cOnEveryProcessor) {
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(journal_format::Checksum(check, sizeof check), 0xE3069283u);
    std::vector<std::uint8_t> record(journal_format::kRecordSize - 4);
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 37);
    EXPECT_EQ(journal_format::Checksum(record.data(), record.size()),
              journal_format::ChecksumByTable(record.data(), record.size()));
}
