// `tarvik --render` run as a nightly job runs it: a separate process with no
// display and no platform chosen, in a working folder with its Color.ini.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <filesystem>
#include <string>

#include "chartgeometry.h"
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

RenderRun RunRender(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("TZ"), QStringLiteral("MSK-3"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TARVIK_PROGRAM), QStringList{QStringLiteral("--render")} + args);
    if (!process.waitForFinished(60000)) return {};
    return {process.exitCode(), process.readAllStandardError().toStdString()};
}

bool RowHas(const QImage& image, int y, QRgb colour) {
    for (int x = chart::kMargin; x < image.width() - chart::kMargin; ++x)
        if (image.pixel(x, y) == colour) return true;
    return false;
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

TEST_F(RenderTest, SvgIsAnSvgPicture) {
    const RenderRun run = RunRender({"day.kr", "day.SVG", "--size", "640x480"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::uint8_t> bytes = ReadFileBytes("day.SVG");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_TRUE(text.starts_with("<?xml")) << text.substr(0, 80);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("viewBox=\"0 0 640 480\""), std::string::npos);
    EXPECT_NE(text.find("#00ff00"), std::string::npos);  // channel 1's curve
    EXPECT_NE(text.find("</svg>"), std::string::npos);
}

TEST_F(RenderTest, RefusalsExitTwoAndWriteNothing) {
    fs::create_directory("folder.kr");
    const QStringList cases[] = {
        {"missing.kr", "out.png"},
        {"folder.kr", "out.png"},
        {"day.kr", "out.jpg"},
        {"day.kr", "out.png", "--size", "10x10"},
        {"day.kr", "out.png", "--size", "800 x 600"},
        {"day.kr", "out.png", "--humidity"},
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
    // A file that is not there is said to be missing, not in use elsewhere.
    const std::string missing = RunRender({"missing.kr", "out.png"}).err;
    EXPECT_NE(missing.find("tarvik --render: missing.kr: No such file or directory\n"),
              std::string::npos)
        << missing;
}

}  // namespace
