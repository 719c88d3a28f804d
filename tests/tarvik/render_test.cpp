// `tarvik --render` run as a nightly job runs it: a separate process with no
// display and no platform chosen, in a working folder with its Color.ini.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "chartgeometry.h"
#include "decimaltext.h"
#include "derivedvalues.h"
#include "inifile.h"
#include "measurementfile.h"
#include "testsupport.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kFirstStamp = 1767300000;  // 2026-01-01 23:40:00 at UTC+3
const QRgb kGreen = qRgb(0, 255, 0);              // channel 1, from Color.ini
const QRgb kBlue = qRgb(0, 0, 255);               // channel 3

struct RenderRun {
    int exitCode = -1;
    std::string err;
};

// fileSizeLimit: the shell's `ulimit -f` (kilobytes) to run under.
RenderRun RunRender(const QStringList& args, int fileSizeLimit = 0) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("TZ"), QStringLiteral("MSK-3"));
    process.setProcessEnvironment(env);
    const QStringList command =
        QStringList{QStringLiteral(TARVIK_PROGRAM), QStringLiteral("--render")} + args;
    if (fileSizeLimit > 0)
        process.start(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"),
                                  QStringLiteral("ulimit -f %1 && exec \"$@\"").arg(fileSizeLimit),
                                  QStringLiteral("sh")} +
                          command);
    else
        process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(60000)) return {};
    if (process.exitStatus() != QProcess::NormalExit) return {};  // ended by a signal
    return {process.exitCode(), process.readAllStandardError().toStdString()};
}

bool RowHas(const QImage& image, int y, QRgb colour) {
    for (int x = chart::kMargin; x < image.width() - chart::kMargin; ++x)
        if (image.pixel(x, y) == colour) return true;
    return false;
}

bool Dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

bool ImageHas(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        if (RowHas(image, y, colour)) return true;
    return false;
}

class RenderTest : public ::testing::Test {
protected:
    // Channel 1 at 20 °C with one short peak of 35 °C, channel 3 at 10 °C,
    // a sample every 10 s for 20 000 samples (past midnight): far more
    // samples than the picture has columns.
    void SetUp() override {
        CTarvikDoc doc;
        for (int i = 0; i < kSamples; ++i) {
            doc.SetTimeStamp(i, kFirstStamp + 10 * i);
            doc.Temperatures(0)[i] = i == 12345 ? 35.0 : 20.0;
            doc.Temperatures(2)[i] = 10.0;
        }
        doc.SetSampleCount(kSamples);
        ASSERT_TRUE(measurement_file::Save("day.kr", doc, 0x5).ok);
        unsigned long colours[kChannelCount];
        std::copy(std::begin(CIniFile::kDefaultColors), std::end(CIniFile::kDefaultColors),
                  colours);
        colours[0] = 0x00FF00;  // COLORREF: green
        colours[2] = 0xFF0000;  // blue
        CIniFile ini;
        ASSERT_TRUE(ini.WriteColorFile(colours));
    }

    static constexpr int kSamples = 20000;
    TempWorkDir dir;
};

TEST_F(RenderTest, PngHasTheSizeTheColoursTheRowsAndThePeak) {
    const RenderRun run =
        RunRender({"day.kr", "day.png", "--size", "800x400", "--ymin", "0", "--ymax", "40"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage image(QStringLiteral("day.png"));
    ASSERT_EQ(image.size(), QSize(800, 400));
    // u = 40 / 260: 20 °C is 130 pixels above the axis at y = 330, 10 °C 65,
    // and the single peak of 35 °C (227 pixels) is still there.
    EXPECT_EQ(image.pixel(400, 200), kGreen);
    EXPECT_EQ(image.pixel(400, 265), kBlue);
    EXPECT_TRUE(RowHas(image, 103, kGreen));
    EXPECT_EQ(image.pixel(chart::kMargin, 250), qRgb(0, 0, 0));  // the value axis

    const RenderRun one =
        RunRender({"day.kr", "one.png", "--channels", "1", "--to", "2026-01-02T00:10"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const QImage fitted(QStringLiteral("one.png"));
    EXPECT_EQ(fitted.size(), QSize(1600, 900));  // the default
    EXPECT_TRUE(ImageHas(fitted, kGreen));
    EXPECT_FALSE(ImageHas(fitted, kBlue));
}

// Samples to pixels: whatever the number of samples, the curves run from the
// value axis to the end of the time axis, ticks and dotted lines stay apart
// and time labels do not touch each other.
TEST_F(RenderTest, SamplesFillThePlotAndTheGridStaysReadable) {
    struct Case {
        const char* to;  // 10 s a sample from 23:40:00
        int samples;
    };
    const Case cases[] = {
        {"2026-01-01T23:41:30", 10},   // 73 pixels a sample
        {"2026-01-02T00:23:10", 260},  // below 3 pixels a sample
        {"2026-01-02T01:53:10", 800},  // between one and two
        {"2026-01-02T05:46:30", 2200}, {nullptr, kSamples},
    };
    constexpr int W = 800;
    constexpr int H = 400;
    constexpr int axis = H - chart::kMargin;
    for (const Case& c : cases) {
        QStringList args{"day.kr", "range.png", "--size", "800x400", "--ymin", "0", "--ymax", "40"};
        if (c.to) args << "--to" << c.to;
        const RenderRun run = RunRender(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const QImage image(QStringLiteral("range.png"));
        ASSERT_EQ(image.size(), QSize(W, H));
        // Channel 3's 10 °C is row 265 (and the 2-pixel pen's 264) from the
        // value axis to the time axis's last pixel.
        int bare = 0;
        for (int x = chart::kMargin; x < W - chart::kMargin; ++x)
            bare += image.pixel(x, 265) != kBlue && image.pixel(x, 264) != kBlue;
        EXPECT_EQ(bare, 0) << c.samples << " samples";

        // Dotted lines reach 7 pixels above the time axis, ticks only 3:
        // dotted lines at least 100 pixels apart, ticks at least 10.
        const auto closest = [&](int y) {
            int apart = W;
            for (int x = chart::kMargin + 1, last = -W; x < W - chart::kMargin; ++x)
                if (Dark(image, x, y)) apart = std::min(apart, x - std::exchange(last, x));
            return apart;
        };
        EXPECT_GE(closest(axis - 7), 100) << c.samples << " samples";
        EXPECT_GE(closest(axis - 2), 10) << c.samples << " samples";

        // Time labels: runs of inked columns a label wide at most, with
        // some characters' room between them (a viewer's font of an SVG
        // may be wider).
        std::vector<std::pair<int, int>> labels;  // first and last inked column
        for (int x = chart::kMargin; x < W; ++x) {
            bool ink = false;
            for (int y = H - 40; y < H - 28; ++y) ink |= Dark(image, x, y);
            if (!ink) continue;
            if (labels.empty() || x - labels.back().second > 20)
                labels.emplace_back(x, x);
            else
                labels.back().second = x;
        }
        EXPECT_GE(labels.size(), c.samples < 100 ? 1u : 3u) << c.samples;
        for (const auto& [left, right] : labels)
            EXPECT_LE(right - left, 55) << c.samples << " samples, label at " << left;
    }
}

TEST_F(RenderTest, SvgIsASmallPictureSizedInPixels) {
    const RenderRun run = RunRender({"day.kr", "day.SVG", "--size", "640x480"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::uint8_t> bytes = ReadFileBytes("day.SVG");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_TRUE(text.starts_with("<?xml")) << text.substr(0, 80);
    EXPECT_NE(text.find("<svg width=\"640\" height=\"480\""), std::string::npos)
        << text.substr(0, 400);
    EXPECT_NE(text.find("viewBox=\"0 0 640 480\""), std::string::npos);
    EXPECT_NE(text.find("#00ff00"), std::string::npos);  // channel 1's curve
    EXPECT_NE(text.find("</svg>"), std::string::npos);

    // Four channels of a day in the default size: one line a curve, dotted
    // lines as dashed lines, far below a megabyte.
    CTarvikDoc doc;
    for (int i = 0; i < 86400; ++i) {
        doc.SetTimeStamp(i, kFirstStamp + i);
        for (int k = 0; k < 4; ++k) doc.Temperatures(k)[i] = 10.0 * k + (i * (k + 7) % 101) / 10.0;
    }
    doc.SetSampleCount(86400);
    ASSERT_TRUE(measurement_file::Save("four.kr", doc, 0xF).ok);
    ASSERT_EQ(RunRender({"four.kr", "four.svg"}).exitCode, 0);
    const std::vector<std::uint8_t> four = ReadFileBytes("four.svg");
    EXPECT_LT(four.size(), 300'000u);
    const std::string svg(four.begin(), four.end());
    // Lines of more than one segment: the curves.
    std::size_t curves = 0;
    std::size_t lines = 0;
    // Searched by hand: a regular expression recurses once per character of
    // a day's points and overflows the stack of a sanitizer build.
    for (std::size_t at = svg.find("<polyline"); at != std::string::npos;
         at = svg.find("<polyline", at + 1), ++lines) {
        const std::size_t tagEnd = svg.find('>', at);
        const std::size_t from = svg.find(" points=\"", at);
        ASSERT_LT(from, tagEnd);
        const std::size_t begin = from + 9;
        const std::size_t end = svg.find('"', begin);
        curves += std::count(svg.begin() + static_cast<std::ptrdiff_t>(begin),
                             svg.begin() + static_cast<std::ptrdiff_t>(end), ',') > 2;
    }
    EXPECT_EQ(curves, 4u);
    EXPECT_LT(lines, 40u);  // and the dotted lines of the grid
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
}

// The humidity and the dew point are derived by the session's rules: the
// legend's last value of channel 1 (20 °C against a wet bulb at 10 °C) is
// the one derived_values gives, and the wet bulb has none of its own.
TEST_F(RenderTest, HumidityAndDewPointAreDerivedByTheOneRule) {
    HumidityParameters parameters;
    parameters.wetChannel = 2;
    const double humidity = derived_values::Humidity(0, 20.0, 10.0, parameters);
    const double dewPoint = derived_values::DewPoint(20.0, humidity);
    const auto comma = [](double value) {
        std::string text = FixedDecimal(value, 2);
        std::replace(text.begin(), text.end(), '.', ',');
        return text + ' ';
    };
    const struct {
        const char* option;
        std::string legend;
    } cases[] = {{"--humidity", comma(humidity)}, {"--dew-point", comma(dewPoint)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const RenderRun run =
            RunRender({"day.kr", "out.svg", c.option, "--wet", "3", "--channels", "1,3"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::uint8_t> bytes = ReadFileBytes("out.svg");
        const std::string svg(bytes.begin(), bytes.end());
        const std::size_t legend = svg.find("Канал1");
        ASSERT_NE(legend, std::string::npos);
        // The unit's sign may stand in a text of its own.
        EXPECT_TRUE(svg.substr(legend).starts_with("Канал1  " + c.legend))
            << svg.substr(legend, 40);
        EXPECT_EQ(svg.find("Канал3  "), std::string::npos);  // the wet bulb: no value
    }
}

TEST_F(RenderTest, RefusalsExitTwoAndWriteNothing) {
    fs::create_directory("folder.kr");
    const QStringList cases[] = {
        {"missing.kr", "out.png"},
        {"folder.kr", "out.png"},
        {"day.kr", "out.jpg"},
        {"day.kr", "out.png", "--size", "10x10"},
        {"day.kr", "out.png", "--size", "800 x 600"},
        {"day.kr", "out.png", "--size", "20000x20000"},  // over 100 megapixels
        {"day.kr", "out.png", "--humidity"},
        {"day.kr", "out.png", "--dew-point"},
        {"day.kr", "out.png", "--channels", "2"},
        {"day.kr", "out.png", "--ymin", "5", "--ymax", "1"},
        {"day.kr", "out.png", "--from", "2027-01-01T00:00"},
        {"day.kr"},
    };
    for (const QStringList& args : cases) {
        const RenderRun run = RunRender(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.starts_with("tarvik --render: ")) << run.err;
        EXPECT_FALSE(fs::exists("out.png"));
        EXPECT_FALSE(fs::exists("out.jpg"));
    }
    // The size's message names every limit.
    const RenderRun big = RunRender({"day.kr", "out.png", "--size", "20000x20000"});
    EXPECT_NE(big.err.find("from 200 to 20000 and at most 100 megapixels"), std::string::npos)
        << big.err;
    // A file that is not there is said to be missing, not in use elsewhere.
    const std::string missing = RunRender({"missing.kr", "out.png"}).err;
    EXPECT_NE(missing.find("tarvik --render: missing.kr: No such file or directory\n"),
              std::string::npos)
        << missing;
}

TEST_F(RenderTest, AFileSizeLimitIsAFailureToWrite) {
    const RenderRun run = RunRender({"day.kr", "big.png"}, 8);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("tarvik --render: big.png: File too large"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists("big.png"));
    // Nor is a temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
}

}  // namespace
