#include "spreadsheetexport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "cp1251.h"
#include "maker.h"
#include "storedstamp.h"
#include "tarviktexts.h"
#include "tools.h"

namespace spreadsheet_export {
namespace {

constexpr int kCalendarBase = 2000;
// Longest record: the number, date, time and ten of the longest values.
constexpr int kRecordRoom = 64 + CTarvikDoc::kChannels * (CTools::kCommaNumberRoom + 1);

// "%2d": a blank before a single digit; wider numbers as they are.
char* AppendPadded(char* out, int value) {
    if (value >= 0 && value < 10) {
        *out++ = ' ';
        *out++ = static_cast<char>('0' + value);
        return out;
    }
    return std::to_chars(out, out + 16, value).ptr;
}

// localtime_r for stamps that mostly follow each other second by second.
// One look-up serves a whole local minute once both of its ends agree on the
// offset and the clock runs plainly through it (no zone change, no leap
// second); anything else is looked up stamp by stamp.
class LocalTimes {
public:
    std::tm At(std::time_t when) {
        if (!(minuteValid_ && when >= minuteStart_ && when < minuteStart_ + 60)) Look(when);
        if (!minuteValid_) return single_;
        std::tm local = minute_;
        local.tm_sec = static_cast<int>(when - minuteStart_);
        return local;
    }

private:
    static bool SameMinute(const std::tm& a, const std::tm& b) {
        return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
               a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_gmtoff == b.tm_gmtoff;
    }

    void Look(std::time_t when) {
        single_ = std::tm{};
        localtime_r(&when, &single_);
        minuteStart_ = when - single_.tm_sec;
        const std::time_t last = minuteStart_ + 59;
        std::tm end{};
        minuteValid_ = localtime_r(&minuteStart_, &minute_) && localtime_r(&last, &end) &&
                       minute_.tm_sec == 0 && end.tm_sec == 59 && SameMinute(minute_, single_) &&
                       SameMinute(minute_, end);
    }

    std::tm single_{};
    std::tm minute_{};
    std::time_t minuteStart_ = 0;
    bool minuteValid_ = false;
};

// The ten temperature series, looked up once for the whole export.
using Series = std::array<const double*, CTarvikDoc::kChannels>;

char* AppendRecord(char* out, const CTarvikDoc& doc, const Series& series, int sample,
                   LocalTimes& times) {
    *out++ = '\n';
    out = std::to_chars(out, out + 16, sample + 1).ptr;
    *out++ = ';';

    const std::time_t when = StampTime(doc.TimeStamps()[sample]);
    const std::tm local = times.At(when);
    out = AppendPadded(out, local.tm_mday);
    *out++ = '.';
    out = AppendPadded(out, local.tm_mon + 1);
    *out++ = '.';
    out = AppendPadded(out, local.tm_year + 1900 - kCalendarBase);
    *out++ = ';';
    out = CTools::AppendTwoDigits(out, local.tm_hour);
    *out++ = ':';
    out = CTools::AppendTwoDigits(out, local.tm_min);
    *out++ = ':';
    out = CTools::AppendTwoDigits(out, local.tm_sec);
    *out++ = ' ';
    *out++ = ';';

    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        out = CTools::AppendCommaNumber(out, series[k][sample]);
        *out++ = ';';
    }
    return out;
}

}  // namespace

std::string Header() {
    return ToCp1251(kMakerName) + " \n" + " " + ToCp1251(kMakerWeb) + " \n" +
           ToCp1251(tarvik_text::kExportColumns);
}

namespace {

// Records go to the file a chunk at a time, each formatted straight into a
// buffer of its own that stays in the processor's cache until it is written;
// no copy of the whole file is made. The buffer is reserved for the longest
// records but only the pages a chunk fills are ever touched.
constexpr int kChunkRecords = 2048;  // about 220 KB of text
constexpr std::size_t kChunkRoom = std::size_t{kChunkRecords} * kRecordRoom;

class RecordChunks {
public:
    explicit RecordChunks(const CTarvikDoc& doc) : doc_(doc), count_(doc.SampleCount()) {
        for (int k = 0; k < CTarvikDoc::kChannels; ++k) series_[k] = doc.Temperatures(k);
    }
    int Count() const { return (count_ + kChunkRecords - 1) / kChunkRecords; }
    // Chunk c's records at out (kChunkRoom bytes); returns their end.
    char* Format(int chunk, char* out, LocalTimes& times) const {
        const int last = std::min(count_, (chunk + 1) * kChunkRecords);
        for (int i = chunk * kChunkRecords; i < last; ++i)
            out = AppendRecord(out, doc_, series_, i, times);
        return out;
    }

private:
    const CTarvikDoc& doc_;
    int count_;
    Series series_{};
};

using ChunkBuffer = std::unique_ptr<char[]>;
ChunkBuffer MakeChunkBuffer() {
    return std::make_unique_for_overwrite<char[]>(kChunkRoom);
}

// put(data, size) takes each chunk in order and returns 0 or an errno value,
// which ends the formatting.
template <typename Put>
int FormatChunks(const RecordChunks& chunks, Put&& put) {
    const ChunkBuffer buffer = MakeChunkBuffer();
    LocalTimes times;
    for (int chunk = 0; chunk < chunks.Count(); ++chunk) {
        const char* end = chunks.Format(chunk, buffer.get(), times);
        if (const int error = put(buffer.get(), static_cast<std::size_t>(end - buffer.get())))
            return error;
    }
    return 0;
}

// The same with the chunks formatted on worker threads while this thread
// writes the finished ones in order: formatting, not writing, is most of an
// export's work, and the user waits for it.
template <typename Put>
int FormatChunksInParallel(const RecordChunks& chunks, int workers, Put&& put) {
    const int count = chunks.Count();
    const int slots = 2 * workers;  // chunks formatted ahead of the writing
    std::vector<ChunkBuffer> buffers(static_cast<std::size_t>(slots));
    std::vector<const char*> ends(static_cast<std::size_t>(slots), nullptr);  // null: not ready
    for (ChunkBuffer& buffer : buffers) buffer = MakeChunkBuffer();
    std::mutex mutex;
    std::condition_variable changed;
    int claimed = 0;  // chunks taken by a worker
    int written = 0;  // chunks written, in order; their slots are free again
    bool stop = false;

    const auto work = [&] {
        LocalTimes times;
        std::unique_lock lock(mutex);
        for (;;) {
            // Chunk c goes into slot c % slots once chunk c - slots is written.
            changed.wait(lock,
                         [&] { return stop || claimed == count || claimed - written < slots; });
            if (stop || claimed == count) return;
            const int chunk = claimed++;
            const auto slot = static_cast<std::size_t>(chunk % slots);
            lock.unlock();
            const char* end = chunks.Format(chunk, buffers[slot].get(), times);
            lock.lock();
            ends[slot] = end;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    try {
        for (int i = 0; i < workers; ++i) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked for; with none, one pass on this thread.
    }
    if (threads.empty()) return FormatChunks(chunks, put);

    int error = 0;
    for (int chunk = 0; chunk < count && error == 0; ++chunk) {
        const auto slot = static_cast<std::size_t>(chunk % slots);
        const char* end = nullptr;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ends[slot] != nullptr; });
            end = ends[slot];
        }
        error = put(buffers[slot].get(), static_cast<std::size_t>(end - buffers[slot].get()));
        {
            const std::lock_guard lock(mutex);
            ends[slot] = nullptr;
            ++written;
            stop = error != 0;
        }
        changed.notify_all();
    }
    for (std::thread& thread : threads) thread.join();
    return error;
}

// Below this many chunks a second thread costs more than it saves.
constexpr int kSplitAboveChunks = 4;

}  // namespace

std::string Build(const CTarvikDoc& doc) {
    std::string text = Header();
    // About 110 bytes a record; ten values of "-1000,0000" and the rest fit.
    constexpr std::size_t kRecordEstimate = 144;
    text.reserve(text.size() + static_cast<std::size_t>(doc.SampleCount()) * kRecordEstimate);
    FormatChunks(RecordChunks(doc), [&text](const char* data, std::size_t size) {
        text.append(data, size);
        return 0;
    });
    return text;
}

FileResult Export(const std::string& path, const CTarvikDoc& doc) {
    return ReplaceFileAtomically(path, [&doc](int fd) {
        const std::string header = Header();
        if (const int error = WriteAll(fd, header.data(), header.size())) return error;
        const auto toFile = [fd](const char* data, std::size_t size) {
            return WriteAll(fd, data, size);
        };
        const RecordChunks chunks(doc);
        const int workers = static_cast<int>(std::min(2u, std::thread::hardware_concurrency()));
        if (chunks.Count() > kSplitAboveChunks && workers > 1)
            return FormatChunksInParallel(chunks, workers, toFile);
        return FormatChunks(chunks, toFile);
    });
}

}  // namespace spreadsheet_export
