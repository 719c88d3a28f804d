#include "spreadsheetexport.h"

#include <charconv>
#include <cstdint>
#include <ctime>

#include "cp1251.h"
#include "maker.h"
#include "tarviktexts.h"

namespace spreadsheet_export {
namespace {

constexpr int kCalendarBase = 2000;
// Longest record: the number, date, time and ten values of kNumberRoom.
constexpr int kRecordRoom = 64 + CTarvikDoc::kChannels * (kNumberRoom + 1);

char* AppendTwoDigits(char* out, int value) {
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

// "%2d": a blank before a single digit; wider numbers as they are.
char* AppendPadded(char* out, int value) {
    if (value >= 0 && value < 10) {
        *out++ = ' ';
        *out++ = static_cast<char>('0' + value);
        return out;
    }
    return std::to_chars(out, out + 16, value).ptr;
}

char* AppendRecord(char* out, const CTarvikDoc& doc, int sample) {
    *out++ = '\n';
    out = std::to_chars(out, out + 16, sample + 1).ptr;
    *out++ = ';';

    // Stamps past January 2038 are negative as int32 but valid as uint32.
    const auto when =
        static_cast<std::time_t>(static_cast<std::uint32_t>(doc.TimeStamps()[sample]));
    std::tm local{};
    localtime_r(&when, &local);
    out = AppendPadded(out, local.tm_mday);
    *out++ = '.';
    out = AppendPadded(out, local.tm_mon + 1);
    *out++ = '.';
    out = AppendPadded(out, local.tm_year + 1900 - kCalendarBase);
    *out++ = ';';
    out = AppendTwoDigits(out, local.tm_hour);
    *out++ = ':';
    out = AppendTwoDigits(out, local.tm_min);
    *out++ = ':';
    out = AppendTwoDigits(out, local.tm_sec);
    *out++ = ' ';
    *out++ = ';';

    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        out = AppendCommaNumber(out, doc.Temperatures(k)[sample]);
        *out++ = ';';
    }
    return out;
}

}  // namespace

char* AppendCommaNumber(char* out, double value) {
    // to_chars rounds the exact binary value to nearest, ties to even, as
    // glibc's printf does, and ignores the locale: the point is always '.'.
    char* end = std::to_chars(out, out + kNumberRoom, value, std::chars_format::fixed, 4).ptr;
    for (char* c = out; c != end; ++c)
        if (*c == '.') {
            *c = ',';
            break;
        }
    return end;
}

std::string Header() {
    return ToCp1251(kMakerName) + " \n" + " " + ToCp1251(kMakerWeb) + " \n" +
           ToCp1251(tarvik_text::kExportColumns);
}

std::string Build(const CTarvikDoc& doc) {
    const int count = doc.SampleCount();
    std::string text = Header();
    text.reserve(text.size() + static_cast<std::size_t>(count) * 128);
    char record[kRecordRoom];
    for (int i = 0; i < count; ++i) text.append(record, AppendRecord(record, doc, i));
    return text;
}

FileResult Export(const std::string& path, const CTarvikDoc& doc) {
    const std::string text = Build(doc);
    return ReplaceFileAtomically(path, text.data(), text.size());
}

}  // namespace spreadsheet_export
