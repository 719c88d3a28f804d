/*
 * Saves and opens .kr measurement files in a temporary folder and checks them both as raw bytes
 * and through a second store. The layout is a 10-byte header (two signature bytes, the channel
 * mask, the sample count n), then 4-byte time stamps, as much filler, and 8-byte readings for each
 * channel in the mask. Opening also stamps slot n, just past the loaded samples, with the clock's
 * time, so the fake clock makes that slot predictable. The later tests cover failure: a refused
 * file must leave the store alone, and a failed save must leave the earlier file alone.
 */
#include "measurementfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tarviktexts.h"
#include "testsupport.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kNow = 1767333930;

// Copies the bytes instead of casting the pointer, because offsets such as 2 and 34 are not
// aligned for the types read. The value is taken in the host's byte order, and the caller must
// keep the offset plus the type's size inside the buffer.
template <typename T>
T At(const Bytes& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// A little-endian header followed by `rest`.
Bytes File(std::uint32_t mask, std::int32_t n, std::size_t rest) {
    Bytes bytes = {0x4B, 0x52};
    // Low byte first: a mask of 0x3FF becomes FF 03 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(mask >> (8 * i)));
    // The cast to unsigned comes before the shift, so a count of -1 is written as four FF bytes.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) >> (8 * i)));
    bytes.resize(bytes.size() + rest, 0);
    return bytes;
}

// Each reading identifies its channel and slot: with base 20, channel index 2 at slot 1 holds
// 22.125. Steps of an eighth are exact in binary, so the tests can compare with plain equality.
// Humidities are not touched.
void Fill(CTarvikDoc& doc, int count, double base) {
    for (int i = 0; i < count; ++i) {
        doc.TimeStamps()[i] = static_cast<std::int32_t>(kNow - 100 + i);
        for (int k = 0; k < CTarvikDoc::kChannels; ++k) doc.Temperatures(k)[i] = base + k + i / 8.0;
    }
    doc.SetSampleCount(count);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and an
// empty doc.
class MeasurementFileTest : public ::testing::Test {
protected:
    fs::path PathOf(const char* name) const { return work.Path() / name; }

    TempWorkDir work;
    FakeClock clock{kNow};
    CTarvikDoc doc;
};

TEST_F(MeasurementFileTest, EmptyStoreGivesHeaderOnly) {
    const fs::path path = PathOf("empty.kr");
    ASSERT_TRUE(measurement_file::Save(path, doc, 0x3FF).ok);
    // With n at 0 there are no blocks at all, even though the mask names ten channels.
    EXPECT_EQ(ReadFileBytes(path), File(0x3FF, 0, 0));

    CTarvikDoc loaded;
    loaded.TimeStamps()[1] = 77;
    Fill(loaded, 3, 10.0);
    ASSERT_TRUE(measurement_file::Open(path, loaded, clock).ok);
    EXPECT_EQ(loaded.SampleCount(), 0);
    EXPECT_EQ(loaded.TimeStamps()[0], kNow);
    EXPECT_EQ(loaded.Temperatures(0)[0], 10.0);  // samples from n on keep what they held
}

TEST_F(MeasurementFileTest, ChosenChannelsAreWrittenInAscendingOrder) {
    Fill(doc, 3, 20.0);
    const fs::path path = PathOf("two.kr");
    ASSERT_TRUE(measurement_file::Save(path, doc, 0x005).ok);

    const Bytes bytes = ReadFileBytes(path);
    // Three samples take 24 bytes per block, and there are three blocks: stamps with filler,
    // channel index 0 and channel index 2. That makes 10 + 72 = 82 bytes.
    ASSERT_EQ(bytes.size(), 10u + 3 * 8 * 3);
    EXPECT_EQ(At<std::uint32_t>(bytes, 2), 0x005u);
    EXPECT_EQ(At<std::int32_t>(bytes, 6), 3);
    // Stamps start at 10, filler at 22, the first stored channel at 34 and the next at 58. Channel
    // index 1 is not in mask 0x005 and takes no space.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(At<std::int32_t>(bytes, 10 + 4 * i), doc.TimeStamps()[i]);
        EXPECT_EQ(At<std::int32_t>(bytes, 22 + 4 * i), 0);  // filler
        EXPECT_EQ(At<double>(bytes, 34 + 8 * i), doc.Temperatures(0)[i]);
        EXPECT_EQ(At<double>(bytes, 58 + 8 * i), doc.Temperatures(2)[i]);
    }

    // Opening loads the stored channels; the others have no value for the
    // file's samples, never an earlier file's readings.
    CTarvikDoc loaded;
    // Five samples against the file's three leave old readings both inside and beyond the range
    // the file covers.
    Fill(loaded, 5, -40.0);
    loaded.Humidities(1)[1] = 55.0;
    std::uint32_t stored = 0;
    ASSERT_TRUE(measurement_file::Open(path, loaded, clock, &stored).ok);
    EXPECT_EQ(stored, 0x005u);
    EXPECT_EQ(loaded.SampleCount(), 3);
    EXPECT_EQ(loaded.TimeStamps()[2], doc.TimeStamps()[2]);
    // Fill had put kNow - 97 here, so the value shows that opening stamped the slot after the last
    // sample.
    EXPECT_EQ(loaded.TimeStamps()[3], kNow);
    EXPECT_EQ(loaded.Temperatures(2)[1], doc.Temperatures(2)[1]);
    EXPECT_EQ(loaded.Temperatures(1)[1], CTarvikDoc::kNoValue);
    EXPECT_EQ(loaded.Humidities(1)[1], CTarvikDoc::kNoValue);
    EXPECT_EQ(loaded.Temperatures(0)[4], -40.0 + 4 / 8.0);  // past the file's samples
}

TEST_F(MeasurementFileTest, FullStoreRoundTrips) {
    Fill(doc, CTarvikDoc::kLastSlot, 0.5);
    doc.Temperatures(4)[17] = CTarvikDoc::kNoValue;
    doc.TimeStamps()[5] = -2080762096;  // 2040, negative as 32 bits
    const fs::path path = PathOf("full.kr");
    ASSERT_TRUE(measurement_file::Save(path, doc, 0x3FF).ok);
    // 691192 is 86399 samples of 8 bytes; the eleven blocks are the stamps with their filler and
    // ten channels.
    EXPECT_EQ(fs::file_size(path), 10u + 691192u * 11);

    CTarvikDoc loaded;
    ASSERT_TRUE(measurement_file::Open(path, loaded, clock).ok);
    ASSERT_EQ(loaded.SampleCount(), CTarvikDoc::kLastSlot);
    const auto n = static_cast<std::size_t>(CTarvikDoc::kLastSlot);
    EXPECT_EQ(std::memcmp(loaded.TimeStamps(), doc.TimeStamps(), n * 4), 0);
    for (int k = 0; k < CTarvikDoc::kChannels; ++k)
        EXPECT_EQ(std::memcmp(loaded.Temperatures(k), doc.Temperatures(k), n * 8), 0) << k;
    // Even a full store needs one slot beyond its samples for this stamp, which is why n stops at
    // 86399 and 86400 is refused below.
    EXPECT_EQ(loaded.TimeStamps()[CTarvikDoc::kLastSlot], kNow);
}

TEST_F(MeasurementFileTest, RefusedFilesLeaveStoreUntouched) {
    Bytes wrongMagic = File(1, 1, 16);
    wrongMagic[1] = 0x53;
    // Mask 0x201 names two channels, so two samples need 2 * 8 * 3 = 48 bytes after the header;
    // dropping one leaves 47.
    Bytes truncated = File(0x201, 2, 2 * 8 * 3);
    truncated.pop_back();
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x4B}},
        {"wrong magic", wrongMagic},
        {"no room for the mask", {0x4B, 0x52, 1, 0, 0}},
        {"no room for n", {0x4B, 0x52, 1, 0, 0, 0, 0, 0, 0}},
        {"mask above 0x3FF", File(0x400, 0, 0)},
        {"n of 86400", File(1, 86400, 86400 * 16)},
        {"negative n", File(1, -1, 0)},
        {"one byte short of its blocks", truncated},
    };
    Fill(doc, 4, 1.0);
    // The same doc goes through all the cases, so a change made by one refused file would still
    // show in those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = PathOf("bad.kr");
        WriteFileBytes(path, c.bytes);
        const FileResult result = measurement_file::Open(path, doc, clock);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, tarvik_text::kFileError);
        EXPECT_EQ(doc.SampleCount(), 4);
        EXPECT_EQ(doc.TimeStamps()[0], kNow - 100);
        // A successful open writes the clock's time after the last sample; the 0 shows that
        // nothing was stamped here.
        EXPECT_EQ(doc.TimeStamps()[4], 0);
        EXPECT_EQ(doc.Temperatures(0)[0], 1.0);
    }

    // The window's message for a file whose status cannot be read; a tool
    // says what the system said.
    const FileResult missing = measurement_file::Open(PathOf("missing.kr"), doc, clock);
    EXPECT_EQ(missing.message, tarvik_text::kFileOpenError);
    EXPECT_EQ(missing.TextFor("missing.kr"), "missing.kr: No such file or directory");
    // A folder exists, so its status can be read; the result carries the system's own message
    // instead of the general one.
    const FileResult folder = measurement_file::Open(work.Path(), doc, clock);
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.message,
              work.Path().string() + ": " + std::generic_category().message(EISDIR));
    EXPECT_EQ(doc.SampleCount(), 4);

    // Neither a FIFO nor a device is a measurement file; the open must not
    // wait for a writer, nor read a device that never ends.
    const fs::path fifo = PathOf("fifo.kr");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {fifo, fs::path("/dev/zero")}) {
        const FileResult refused = measurement_file::Open(path, doc, clock);
        EXPECT_EQ(refused.message, tarvik_text::kFileError) << path;
        EXPECT_EQ(doc.SampleCount(), 4);
    }
}

TEST_F(MeasurementFileTest, FailedSaveLeavesPreviousFileAsItWas) {
    const fs::path path = PathOf("kept.kr");
    ASSERT_TRUE(measurement_file::Save(path, doc, 0x3FF).ok);
    const Bytes before = ReadFileBytes(path);

    // The disk "fills up" half way through the new content.
    Fill(doc, 1000, 5.0);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with EFBIG, which the save can report.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The new content would be 10 + 1000 * 88 = 88010 bytes, far over 4096. Lowering just the soft
    // limit allows it to be raised again.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const FileResult result = measurement_file::Save(path, doc, 0x3FF);
    // The limit holds for the whole process, so it is restored before the checks, whose output may
    // itself go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, path.string() + ": " + std::generic_category().message(EFBIG));
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(work.Path()), fs::directory_iterator()), 1)
        << "the temporary file is gone";
}

}  // namespace
