// The humidity parameters in the capture journal: their record, when the
// journal writes it, and the restore that computes with the last one.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "capturejournal.h"
#include "journalformat.h"
#include "journalrestore.h"
#include "testsupport.h"
#include "tools.h"

namespace {

namespace fs = std::filesystem;
using journal_format::Record;
using journal_format::RecordKind;

constexpr std::int64_t kStart = 1767333930;
constexpr HumidityParameters kRun{8, 0.65f, 1013.0f};  // wet Канал9
constexpr HumidityParameters kLater{2, 0.8f, 990.5f};

// Stores a sample (channel k at 20 + k) as the run does and tells the journal.
void StoreSample(CTarvikDoc& doc, CaptureJournal& journal) {
    const int slot = doc.SampleCount();
    CTarvikDoc::ChannelValues values{};
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) values[static_cast<std::size_t>(k)] = 20.0 + k;
    doc.StoreTemperatures(slot, 0x3FF, values);
    doc.SetTimeStamp(slot, static_cast<std::int32_t>(kStart + slot));
    journal.AppendSample(doc, slot, 0x3FF);
    doc.AdvanceSampleCount();
}

// The kinds of the records a journal file holds, in order.
std::vector<RecordKind> Kinds(const std::vector<std::uint8_t>& bytes) {
    std::vector<RecordKind> kinds;
    for (std::size_t at = journal_format::kHeaderSize;
         at + journal_format::kRecordSize <= bytes.size(); at += journal_format::kRecordSize) {
        const auto record = journal_format::DecodeRecord(bytes.data() + at);
        EXPECT_TRUE(record) << "record at " << at;
        if (record) kinds.push_back(record->kind);
    }
    return kinds;
}

class JournalHumidityTest : public ::testing::Test {
protected:
    std::string Leave() {
        const std::string left = journal->Path();
        journal->Keep();
        journal.reset();
        return left;
    }

    TempWorkDir dir;
    ScopedTimeZone tz{"UTC"};
    FakeClock clock{kStart};
    CTarvikDoc doc;
    std::unique_ptr<CaptureJournal> journal = std::make_unique<CaptureJournal>(clock);
    const std::string path = (dir.Path() / "run.journal").string();
};

TEST(JournalHumidityRecord, CarriesTheParametersAndRefusesOnesThatCannotBeUsed) {
    Record record;
    record.kind = RecordKind::Humidity;
    record.humidity = kRun;
    std::uint8_t bytes[journal_format::kRecordSize];
    std::fill(std::begin(bytes), std::end(bytes), std::uint8_t{0xEE});
    journal_format::EncodeRecord(record, bytes);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[12], 8);  // the wet channel index, little-endian
    for (std::size_t i = 24; i < journal_format::kRecordSize - 4; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i << " is kept for later parameters";
    const auto decoded = journal_format::DecodeRecord(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind, RecordKind::Humidity);
    EXPECT_EQ(decoded->humidity, kRun);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const HumidityParameters& unusable :
         {HumidityParameters{10, 0.7f, 1000.0f}, HumidityParameters{-1, 0.7f, 1000.0f},
          HumidityParameters{3, nan, 1000.0f}, HumidityParameters{3, 0.7f, INFINITY}}) {
        record.humidity = unusable;
        journal_format::EncodeRecord(record, bytes);
        EXPECT_FALSE(journal_format::DecodeRecord(bytes)) << unusable.wetChannel;
    }
}

// Written before the first record of the store in each file and at each
// change, never alone in a file and never twice in a row.
TEST_F(JournalHumidityTest, IsWrittenWithTheStoreAndAtEachChange) {
    journal->RecordHumidity(kRun);
    std::string error;
    ASSERT_TRUE(journal->CreateAt(path, &error)) << error;
    journal->RecordHumidity(kRun);
    EXPECT_EQ(fs::file_size(path), journal_format::kHeaderSize);  // nothing of the store yet

    StoreSample(doc, *journal);
    journal->RecordHumidity(kRun);
    StoreSample(doc, *journal);
    journal->RecordHumidity(kLater);
    const std::vector<RecordKind> first = {RecordKind::Humidity, RecordKind::Sample,
                                           RecordKind::Sample, RecordKind::Humidity};
    EXPECT_EQ(Kinds(ReadFileBytes(path)), first);

    // After a save the next file starts with the parameters and the store again.
    journal->MarkSaved();
    StoreSample(doc, *journal);
    EXPECT_EQ(
        Kinds(ReadFileBytes(path)),
        (std::vector<RecordKind>{RecordKind::Humidity, RecordKind::Content, RecordKind::ContentSlot,
                                 RecordKind::ContentSlot, RecordKind::Sample}));
    const std::vector<std::uint8_t> bytes = ReadFileBytes(Leave());
    CTarvikDoc replayed;
    const journal_format::Summary summary =
        journal_format::Replay(bytes.data(), bytes.size(), replayed);
    EXPECT_EQ(summary.samples, 3);
    EXPECT_EQ(summary.dropped, 0);
    EXPECT_EQ(summary.humidity, kLater);
}

// The restore computes with what the journal recorded, and with the
// parameters in force only for a journal written before there were any.
TEST_F(JournalHumidityTest, TheRestoreComputesWithTheRecordedParameters) {
    const HumidityParameters inForce;  // Канал10, 0.7, 1000
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded);
        journal = std::make_unique<CaptureJournal>(clock);
        doc.Clear();
        if (recorded) journal->RecordHumidity(kRun);
        std::string error;
        fs::remove(path);
        ASSERT_TRUE(journal->CreateAt(path, &error)) << error;
        StoreSample(doc, *journal);
        StoreSample(doc, *journal);
        Leave();

        const std::optional<UnfinishedJournal> found = UnfinishedJournal::Take(path, &error);
        ASSERT_TRUE(found) << error;
        CTarvikDoc restored;
        const auto summary = found->RestoreInto(restored, &inForce, &error);
        ASSERT_TRUE(summary) << error;
        EXPECT_EQ(summary->humidity.has_value(), recorded);
        const HumidityParameters& used = recorded ? kRun : inForce;
        const double wet = 20.0 + used.wetChannel;
        EXPECT_EQ(restored.Humidities(0)[1],
                  CTools().RelativeHumidity(20.0, wet, static_cast<double>(used.coefficient),
                                            static_cast<double>(used.pressure)));
    }
}

}  // namespace

namespace {

// The parameters each sample was taken with survive a copy of the store's
// content (the next file after a save, a restored store) and start again
// with a reset: a restore of a restored journal still derives every sample
// as it was shown.
TEST_F(JournalHumidityTest, EachSamplesParametersSurviveTheContentAndEndWithAReset) {
    HumidityHistory history;
    journal->FollowHumidityHistory(&history);
    const auto store = [&](const HumidityParameters& parameters) {
        RecordChange(history, doc.SampleCount(), parameters);
        journal->RecordHumidity(parameters);
        StoreSample(doc, *journal);
    };
    std::string error;
    ASSERT_TRUE(journal->CreateAt(path, &error)) << error;
    store(kRun);
    store(kRun);
    store(kLater);
    store(kLater);
    const HumidityHistory taken{{0, kRun}, {2, kLater}};
    ASSERT_EQ(history, taken);
    journal->MarkSaved();
    store(kLater);  // the new file begins with the whole store
    const auto replay = [&] {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
        CTarvikDoc replayed;
        return journal_format::Replay(bytes.data(), bytes.size(), replayed);
    };
    journal_format::Summary summary = replay();
    EXPECT_EQ(summary.samples, 5);
    EXPECT_EQ(summary.dropped, 0);
    EXPECT_EQ(summary.humidityHistory, taken);

    journal->RecordReset();
    doc.Clear();
    history.clear();
    store(kLater);
    summary = replay();
    EXPECT_EQ(summary.samples, 1);
    EXPECT_EQ(summary.humidityHistory, (HumidityHistory{{0, kLater}}));
    journal->FollowHumidityHistory(nullptr);
}

}  // namespace
