#include "spreadsheetexport.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <system_error>
#include <thread>

#include "cp1251.h"
#include "maker.h"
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

    // Stamps past January 2038 are negative as int32 but valid as uint32.
    const auto when =
        static_cast<std::time_t>(static_cast<std::uint32_t>(doc.TimeStamps()[sample]));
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

// Room reserved per record: ten values of "-1000,0000" and the rest fit.
constexpr std::size_t kRecordEstimate = 144;

// Samples [first, last) as record text, appended to text.
void AppendRecords(std::string& text, const CTarvikDoc& doc, int first, int last) {
    text.reserve(text.size() + static_cast<std::size_t>(last - first) * kRecordEstimate);
    char record[kRecordRoom];
    LocalTimes times;
    Series series;
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) series[k] = doc.Temperatures(k);
    for (int i = first; i < last; ++i)
        text.append(record, AppendRecord(record, doc, series, i, times));
}

// Below this many samples a second thread costs more than it saves.
constexpr int kSplitAbove = 8192;

}  // namespace

std::string Build(const CTarvikDoc& doc) {
    const int count = doc.SampleCount();
    std::string text = Header();
    text.reserve(text.size() + static_cast<std::size_t>(count) * kRecordEstimate);
    // A full day is formatted in two halves at once: the user waits for the
    // export, and formatting, not writing, is most of its time.
    if (count > kSplitAbove && std::thread::hardware_concurrency() > 1) {
        const int middle = count / 2;
        std::string secondHalf;
        try {
            std::thread worker([&] { AppendRecords(secondHalf, doc, middle, count); });
            AppendRecords(text, doc, 0, middle);
            worker.join();
            text += secondHalf;
            return text;
        } catch (const std::system_error&) {
            // No thread to be had: one pass on this one below.
        }
    }
    AppendRecords(text, doc, 0, count);
    return text;
}

FileResult Export(const std::string& path, const CTarvikDoc& doc) {
    const std::string text = Build(doc);
    return ReplaceFileAtomically(path, text.data(), text.size());
}

}  // namespace spreadsheet_export
