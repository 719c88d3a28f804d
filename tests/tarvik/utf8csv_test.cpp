#include "utf8csv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "acquisitionsettings.h"
#include "derivedseries.h"
#include "testsupport.h"

namespace {

// 16 December 2026 09:05:03 in Moscow (UTC+3).
constexpr std::int32_t kStamp = 1797401103;

// Three samples: channels 1 and 10 (the wet bulb), channel 3 only in the
// second (colder than the wet bulb: limited to 100 %); the third is
// saturated (equal bulbs).
void ThreeSamples(CTarvikDoc& doc) {
    const double values[3][3] = {{20.0, CTarvikDoc::kNoValue, 15.0},
                                 {21.5, -3.25, 15.5},
                                 {18.0, CTarvikDoc::kNoValue, 18.0}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            doc.Temperatures(k)[i] = CTarvikDoc::kNoValue;
        doc.Temperatures(0)[i] = values[i][0];
        doc.Temperatures(2)[i] = values[i][1];
        doc.Temperatures(9)[i] = values[i][2];
        doc.SetTimeStamp(i, kStamp + i);
        doc.AdvanceSampleCount();
    }
    DeriveHumidities(doc, AcquisitionSettings{}, 0, 3);
}

TEST(Utf8Csv, LinesAsTodaysToolsReadThem) {
    ScopedTimeZone zone("MSK-3");
    CTarvikDoc doc;
    ThreeSamples(doc);
    EXPECT_EQ(utf8_csv::StoredChannelMask(doc), 0x205u);
    EXPECT_EQ(utf8_csv::Build(doc, {0x005, false}),
              "time,channel1,channel3\r\n"
              "2026-12-16T09:05:03+03:00,20.0000,\r\n"
              "2026-12-16T09:05:04+03:00,21.5000,-3.2500\r\n"
              "2026-12-16T09:05:05+03:00,18.0000,\r\n");
    const std::string text = utf8_csv::Build(doc, {0x001, true});
    // 57.97 % at 20/15 (the plain psychrometer), its dew point 11.48 °C;
    // saturated air condenses at its own temperature.
    EXPECT_EQ(text,
              "time,channel1,channel1_humidity,channel1_dew_point\r\n"
              "2026-12-16T09:05:03+03:00,20.0000,57.9664,11.4841\r\n"
              "2026-12-16T09:05:04+03:00,21.5000,52.2959,11.3244\r\n"
              "2026-12-16T09:05:05+03:00,18.0000,100.0000,18.0000\r\n");
}

TEST(Utf8Csv, PythonsCsvModuleReadsItBackEqual) {
    ScopedTimeZone zone("UTC");
    TempWorkDir dir;
    CTarvikDoc doc;
    ThreeSamples(doc);
    ASSERT_TRUE(utf8_csv::Export("out.csv", doc, {0x205, true}).ok);
    // Python writes back what its csv module read, each field as float()
    // gives it (or empty): the numbers must come out as numbers, the empty
    // fields as empty, every row as long as the header.
    const char* script =
        "import csv,sys\n"
        "rows=list(csv.reader(open('out.csv',newline='',encoding='utf-8')))\n"
        "assert all(len(r)==len(rows[0]) for r in rows), rows\n"
        "out=open('back.txt','w')\n"
        "out.write('|'.join(rows[0])+'\\n')\n"
        "for r in rows[1:]: out.write('|'.join([r[0]]+[repr(float(f)) if f else '' for f in "
        "r[1:]])+'\\n')\n";
    std::ofstream("read.py") << script;
    ASSERT_EQ(std::system("python3 read.py"), 0);
    std::ostringstream back;
    back << std::ifstream("back.txt").rdbuf();
    EXPECT_EQ(back.str(),
              "time|channel1|channel1_humidity|channel1_dew_point|channel3|channel3_humidity|"
              "channel3_dew_point|channel10|channel10_humidity|channel10_dew_point\n"
              "2026-12-16T06:05:03+00:00|20.0|57.9664|11.4841||||15.0||\n"
              "2026-12-16T06:05:04+00:00|21.5|52.2959|11.3244|-3.25|100.0|-3.25|15.5||\n"
              "2026-12-16T06:05:05+00:00|18.0|100.0|18.0||||18.0||\n");
}

}  // namespace
