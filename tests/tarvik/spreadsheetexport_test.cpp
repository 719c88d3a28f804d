/*
 * Checks the spreadsheet text in two ways: against literal records for a few chosen samples, and
 * against localtime_r and snprintf for bulk data. Build returns the whole text in memory, and the
 * bytes Export puts on disk are compared with it or with the same literal text. Date and time
 * fields are local, so tests that check them set a ScopedTimeZone before exporting. The failure
 * tests look at the FileResult and, after a broken write, at what remains in the folder.
 */
#include "spreadsheetexport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cp1251.h"
#include "maker.h"
#include "tarviktexts.h"
#include "testsupport.h"
#include "tools.h"

namespace {

// The field of a missing reading: the -1000.0 marker is exported like a number, not left blank.
const std::string kEmpty = "-1000,0000;";

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// "%.4f" from the C library, with the comma.
std::string PrintfComma(double value) {
    // -DBL_MAX needs a sign, 309 digits, the point and four decimals, 315 characters plus the
    // terminator.
    char text[400];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string out = text;
    for (char& c : out)
        if (c == '.') c = ',';
    return out;
}

std::string FastComma(double value) {
    char text[CTools::kCommaNumberRoom];
    // The return value bounds the string, so the buffer needs no terminating zero.
    return std::string(text, CTools::AppendCommaNumber(text, value));
}

TEST(SpreadsheetExport, HeaderIsSingleByteWindows1251WithoutZeroByte) {
    const std::string columns =
        "\xB9 \xC7\xE0\xEF.;\xC4\xE0\xF2\xE0;\xC2\xF0\xE5\xEC\xFF;"
        "\xCA\xE0\xED\xE0\xEB 1;\xCA\xE0\xED\xE0\xEB 2;\xCA\xE0\xED\xE0\xEB 3;"
        "\xCA\xE0\xED\xE0\xEB 4;\xCA\xE0\xED\xE0\xEB 5;\xCA\xE0\xED\xE0\xEB 6;"
        "\xCA\xE0\xED\xE0\xEB 7;\xCA\xE0\xED\xE0\xEB 8;\xCA\xE0\xED\xE0\xEB 9;"
        "\xCA\xE0\xED\xE0\xEB 10;";
    const std::string expected =
        ToCp1251(kMakerName) + " \n " + ToCp1251(kMakerWeb) + " \n" + columns;
    // std::string equality compares lengths too, so a zero byte at the end of the header would
    // fail here.
    EXPECT_EQ(spreadsheet_export::Header(), expected);
    const CTarvikDoc empty;
    EXPECT_EQ(spreadsheet_export::Build(empty), expected);  // no records, no zero byte
}

TEST(SpreadsheetExport, RecordsCarryLocalDateTimeAndCommaValues) {
    // POSIX zone strings count west as positive: MSK-3 is three hours ahead of UTC.
    ScopedTimeZone zone("MSK-3");
    CTarvikDoc doc;
    doc.TimeStamps()[0] = 1767333930;   // 2 January 2026 09:05:30
    doc.TimeStamps()[1] = 1104958799;   // 5 January 2005 23:59:59
    // Stamps past 2038 wrap to negative in 32 bits: -2080762096 + 4294967296 = 2214205200 seconds
    // since 1970.
    doc.TimeStamps()[2] = -2080762096;  // 1 March 2040 12:00:00, past 2038
    doc.Temperatures(0)[0] = 23.45671;
    // The values probe rounding and sign: -0.00004 keeps its minus as -0,0000, and 0.03125, an
    // exact tie, goes to the even digit as 0,0312.
    const double second[] = {12345.6789,  -1000.0, -0.00004, 0.00005, 2.5,
                             -1234.56789, 0.03125, 100.0,    -1000.5, 1e6};
    for (int k = 0; k < 10; ++k) doc.Temperatures(k)[1] = second[k];
    doc.SetSampleCount(3);

    // Day, month and two-digit year are padded with spaces, so 2005 gives " 5". A line break opens
    // each record instead of closing it, so the text ends with a semicolon.
    const std::string expected =
        spreadsheet_export::Header() +                           //
        "\n1; 2. 1.26;09:05:30 ;23,4567;" + Repeat(kEmpty, 9) +  //
        "\n2; 5. 1. 5;23:59:59 ;12345,6789;-1000,0000;-0,0000;0,0001;2,5000;-1234,5679;"
        "0,0312;100,0000;-1000,5000;1000000,0000;"
        "\n3; 1. 3.40;12:00:00 ;" +
        Repeat(kEmpty, 10);
    EXPECT_EQ(spreadsheet_export::Build(doc), expected);

    TempWorkDir work;
    const auto path = work.Path() / "out.csv";
    ASSERT_TRUE(spreadsheet_export::Export(path.string(), doc).ok);
    const auto bytes = ReadFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

// The date and time fields of every record, as "d.m.y;HH:MM:SS ".
std::vector<std::string> DateTimeFields(const std::string& text) {
    std::vector<std::string> fields;
    // The header has line breaks of its own, but they come before its first semicolon. Searching
    // from there finds the break that opens record 1.
    for (std::size_t at = text.find('\n', text.find(';')); at != std::string::npos;
         at = text.find('\n', at + 1)) {
        // The first semicolon after the break ends the record number. The date takes 8 characters
        // and its semicolon one, so searching from date + 9 finds the semicolon that closes the
        // time.
        const std::size_t date = text.find(';', at) + 1;
        fields.push_back(text.substr(date, text.find(';', date + 9) - date));
    }
    return fields;
}

TEST(SpreadsheetExport, LocalTimeStaysRightAcrossZoneChanges) {
    // Daylight saving on and off, once at a whole hour and once half a
    // minute past one.
    for (const char* zone :
         {"CET-1CEST,M3.5.0,M10.5.0/3", "XST-1XDT,M3.5.0/2:00:30,M10.5.0/3:00:30"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone scoped(zone);
        CTarvikDoc doc;
        std::vector<std::string> expected;
        int count = 0;
        // Both starts are 00:50:00 UTC, 600 seconds before the whole-hour change and 630 before
        // the other. 200 steps of 7 seconds cover 1393 seconds, so each run has samples on both
        // sides.
        for (std::int64_t start : {1774745400LL, 1792889400LL}) {  // 29 March, 25 October 2026
            for (int step = 0; step < 200; ++step, ++count) {
                const auto when = static_cast<std::time_t>(start + 7 * step);
                doc.TimeStamps()[count] = static_cast<std::int32_t>(when);
                std::tm local{};
                localtime_r(&when, &local);
                char text[80];
                // tm_year counts from 1900, so 2026 is 126 and prints as 26.
                std::snprintf(text, sizeof text, "%2d.%2d.%2d;%02d:%02d:%02d ", local.tm_mday,
                              local.tm_mon + 1, local.tm_year - 100, local.tm_hour, local.tm_min,
                              local.tm_sec);
                expected.push_back(text);
            }
        }
        doc.SetSampleCount(count);
        EXPECT_EQ(DateTimeFields(spreadsheet_export::Build(doc)), expected);
    }
}

TEST(SpreadsheetExport, LargestStoreEndsWithRecord86399) {
    ScopedTimeZone zone("UTC0");
    CTarvikDoc doc;
    doc.SetSampleCount(CTarvikDoc::kLastSlot);
    const std::string text = spreadsheet_export::Build(doc);
    // Stamps never set are zero, 1 January 1970, whose year field is 70 - 100 = -30.
    const std::string last = "\n86399; 1. 1.-30;00:00:00 ;" + Repeat(kEmpty, 10);
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

// A full store whose every record differs, so a record out of place shows.
const CTarvikDoc& FullStore() {
    // Built on the first call and then shared by the tests, which get it const; it is never
    // deleted. Channel i % 13 is missing in sample i, and remainders 10 to 12 leave a record
    // without a gap.
    static const CTarvikDoc* doc = [] {
        auto* d = new CTarvikDoc;
        for (int i = 0; i < CTarvikDoc::kLastSlot; ++i) {
            d->SetTimeStamp(i, 1767333930 + 7 * i);
            for (int k = 0; k < CTarvikDoc::kChannels; ++k)
                d->Temperatures(k)[i] = (i % 13 == k) ? -1000.0 : k * 3.1 + i * 0.00173;
        }
        d->SetSampleCount(CTarvikDoc::kLastSlot);
        return d;
    }();
    return *doc;
}

TEST(SpreadsheetExport, AFullStoreWrittenInBlocksHasEveryByteInOrder) {
    ScopedTimeZone zone("MSK-3");
    TempWorkDir work;
    const std::filesystem::path path = work.Path() / "day.csv";
    ASSERT_TRUE(spreadsheet_export::Export(path.string(), FullStore()).ok);
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    const std::string text = spreadsheet_export::Build(FullStore());
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == text);  // no 9 MB diff printed
    // The last record: sample 86398, channel 1 missing there (86398 = 13 x 6646).
    const std::string last = text.substr(text.rfind('\n'));
    EXPECT_TRUE(last.starts_with("\n86399; 9. 1.26;09:05:16 ;-1000,0000;" +
                                 PrintfComma(3.1 + 0.00173 * 86398) + ";"))
        << last;
    EXPECT_TRUE(last.ends_with(";" + PrintfComma(9 * 3.1 + 0.00173 * 86398) + ";")) << last;
}

TEST(SpreadsheetExport, AWriteThatFailsMidwayEndsTheExportAndKeepsTheOldFile) {
    TempWorkDir work;
    const std::filesystem::path path = work.Path() / "day.csv";
    WriteFileBytes(path, {'o', 'l', 'd'});
    // Files may grow to 1 MB only: the writing fails a few blocks in.
    struct sigaction ignore {};
    struct sigaction previous {};
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
    // EFBIG instead, which the export can report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit drops. The hard limit stays, so the old value can be set again without
    // privileges.
    const rlimit small{1 << 20, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const FileResult result = spreadsheet_export::Export(path.string(), FullStore());
    // Limit and signal handler are process-wide, so both are restored before any check, and the
    // tests that follow can write large files.
    setrlimit(RLIMIT_FSIZE, &limit);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, FileResult::SystemFailure(path.string(), EFBIG).message);
    EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // One entry means that no partly written file was left beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.Path()), {}), 1);
}

TEST(SpreadsheetExport, ExportOverFolderIsRefused) {
    TempWorkDir work;
    const CTarvikDoc doc;
    const FileResult result = spreadsheet_export::Export(work.Path().string(), doc);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, tarvik_text::kFileAccessError);
}

TEST(SpreadsheetExport, NumbersMatchPrintf) {
    const double inf = std::numeric_limits<double>::infinity();
    // 0.03125 and 0.96875 are exact ties that round in opposite directions: 312.5 goes down to
    // 312, 9687.5 up to 9688. Comparing text also checks the signs of zero and NaN.
    const double cases[] = {0.0,        -0.0,    0.00005,      0.00015,      1.00005,
                            2.00025,    0.03125, -0.03125,     0.96875,      9999.99995,
                            1e15 + 0.5, DBL_MAX, -DBL_MAX,     DBL_MIN,      5e-324,
                            inf,        -inf,    std::nan(""), -std::nan("")};
    for (double v : cases) EXPECT_EQ(FastComma(v), PrintfComma(v)) << v;

    // Readings, wide values, values a hair from a rounding half, raw bits.
    std::mt19937_64 random(7306);
    std::uniform_real_distribution<double> temperatures(-1000.0, 5000.0);
    std::uniform_real_distribution<double> wide(-2e6, 2e6);
    std::uniform_int_distribution<std::int64_t> units(-50000000, 50000000);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 100000; ++i) {
        // For units = 12345 this is 1.23455, halfway between two four-decimal results as nearly as
        // a double allows; nextafter then gives its neighbour towards zero.
        const double halfway = (static_cast<double>(units(random)) + 0.5) / 10000.0;
        for (double v : {temperatures(random), wide(random), halfway, std::nextafter(halfway, 0.0),
                         std::bit_cast<double>(bits(random))})
            ASSERT_EQ(FastComma(v), PrintfComma(v)) << v;
    }
}

}  // namespace
