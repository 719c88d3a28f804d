#include "rendercommand.h"

#include <QApplication>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <regex>
#include <string>

#include "acquisitionsettings.h"
#include "chartpicture.h"
#include "commandvalues.h"
#include "inifile.h"
#include "measurementfile.h"
#include "seriesstatistics.h"
#include "derivedseries.h"

const char* const kRenderUsageLine =
    R"(       tarvik --render FILE.kr OUT.png|OUT.svg [--size WIDTHxHEIGHT]
              [--from TIME] [--to TIME] [--channels 1,3,5]
              [--humidity --wet N [--coef A] [--pressure HPA]] [--ymin V --ymax V]
)";
const char* const kRenderOptionText =
    R"(  --render         draw the chart of FILE.kr into a PNG or SVG picture and
                   end, without a window or display: the whole file, every
                   channel it holds, Y limits fitted to the values,
                   1600x900, the colours of Color.ini in the working folder.
                   --size: each side 200 to 20000, at most 100 megapixels.
                   TIME is local YYYY-MM-DDTHH:MM[:SS], or with an offset
                   (Z, +03:00); --humidity draws the relative humidity
                   against wet-bulb channel N. Exit 2: wrong arguments or
                   an unreadable file (nothing written); 1: not written.
)";

namespace {

struct RenderOptions {
    std::string input;
    std::string output;
    PictureRequest request;
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    std::uint32_t channels = 0;  // 0: every stored one
    std::optional<int> wetChannel;
    AcquisitionSettings humidity;
};

struct RenderError {
    std::string text;
};

double Number(const std::string& option, const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (text.empty() || failure != std::errc() || stop != end || !std::isfinite(value))
        throw RenderError{option + ": expected a number, got '" + text + "'"};
    return value;
}

QSize PictureSize(const std::string& text) {
    static const std::regex kForm("([0-9]{1,5})x([0-9]{1,5})");
    std::smatch parts;
    if (std::regex_match(text, parts, kForm)) {
        const QSize size(std::stoi(parts[1]), std::stoi(parts[2]));
        if (ChartPicture::SizeAllowed(size)) return size;
    }
    throw RenderError{"--size: expected WIDTHxHEIGHT, each from " +
                      std::to_string(ChartPicture::kSmallestSide) + " to " +
                      std::to_string(ChartPicture::kLargestSide) + " and at most " +
                      std::to_string(ChartPicture::kMostPixels / 1'000'000) +
                      " megapixels in all, got '" + text + "'"};
}

RenderOptions ParseRenderArguments(int argc, char** argv) {
    RenderOptions o;
    int files = 0;
    bool humidity = false;
    bool humiditySetting = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw RenderError{option + " needs a value"};
            return argv[++i];
        };
        if (option == "--size") {
            o.request.size = PictureSize(value());
        } else if (option == "--from" || option == "--to") {
            const std::string text = value();
            const auto seconds = ParseIsoTime(text);
            if (!seconds)
                throw RenderError{option + ": expected YYYY-MM-DDTHH:MM[:SS], got '" + text + "'"};
            (option == "--from" ? o.from : o.to) = *seconds;
        } else if (option == "--channels") {
            const std::string text = value();
            const auto mask = ParseChannelList(text);
            if (!mask) throw RenderError{"--channels: expected such as 1,3,5, got '" + text + "'"};
            o.channels = *mask;
        } else if (option == "--humidity") {
            humidity = true;
        } else if (option == "--wet") {
            const double wet = Number(option, value());
            if (wet != std::floor(wet) || wet < 1 || wet > kChannelCount)
                throw RenderError{"--wet: expected a channel 1..10"};
            o.wetChannel = static_cast<int>(wet) - 1;
        } else if (option == "--coef") {
            o.humidity.coefficient = static_cast<float>(Number(option, value()));
            humiditySetting = true;
        } else if (option == "--pressure") {
            const double hpa = Number(option, value());
            if (hpa < kLowestPressure || hpa > kHighestPressure)
                throw RenderError{"--pressure: expected hPa from 300 to 1100"};
            o.humidity.pressure = static_cast<float>(hpa);
            humiditySetting = true;
        } else if (option == "--ymin") {
            o.request.yMin = Number(option, value());
        } else if (option == "--ymax") {
            o.request.yMax = Number(option, value());
        } else if (option.size() > 1 && option[0] == '-') {
            throw RenderError{"unknown argument '" + option + "'"};
        } else if (files < 2) {
            (files++ == 0 ? o.input : o.output) = option;
        } else {
            throw RenderError{"expected FILE.kr and one picture, got '" + option + "' too"};
        }
    }
    if (files < 2) throw RenderError{"expected FILE.kr and OUT.png or OUT.svg"};
    if (!ChartPicture::KnownExtension(QString::fromLocal8Bit(o.output.c_str())))
        throw RenderError{o.output + ": the picture's name must end in .png or .svg"};
    if (humidity != o.wetChannel.has_value())
        throw RenderError{"--humidity and --wet N go together"};
    if (humiditySetting && !humidity) throw RenderError{"--coef and --pressure need --humidity"};
    if (o.request.yMin.has_value() != o.request.yMax.has_value())
        throw RenderError{"--ymin and --ymax go together"};
    if (o.request.yMin && *o.request.yMin >= *o.request.yMax)
        throw RenderError{"--ymin must be below --ymax"};
    if (o.from && o.to && *o.from > *o.to) throw RenderError{"--from is later than --to"};
    o.request.humidity = humidity;
    return o;
}

// The store filled from the file, channels and range settled; throws.
void LoadFile(RenderOptions& o, CTarvikDoc& doc) {
    std::uint32_t stored = 0;
    const FileResult opened =
        measurement_file::Open(o.input, doc, SystemClock::Instance(), &stored);
    if (!opened.ok) throw RenderError{opened.TextFor(o.input)};
    const std::uint32_t wanted = o.channels ? o.channels : stored;
    const std::uint32_t needed = wanted | (o.wetChannel ? 1u << *o.wetChannel : 0u);
    for (int k = 0; k < kChannelCount; ++k)
        if ((needed & (1u << k)) && !(stored & (1u << k)))
            throw RenderError{"channel " + std::to_string(k + 1) + " is not in " + o.input};
    o.request.channels = wanted;
    if (o.wetChannel) {
        o.humidity.wetChannel = *o.wetChannel;
        DeriveHumidities(doc, o.humidity, 0, doc.SampleCount());
    }
    const SampleSpan span = SpanOfTimes(doc, o.from, o.to);
    if (span.Empty()) throw RenderError{"no sample of " + o.input + " lies in the range asked"};
    o.request.first = span.first;
    o.request.last = span.last;
}

}  // namespace

bool IsRenderRequest(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], "--render") == 0;
}

int RunRenderCommand(int argc, char** argv) {
    RenderOptions o;
    CTarvikDoc doc;
    try {
        o = ParseRenderArguments(argc, argv);
        LoadFile(o, doc);
    } catch (const RenderError& error) {
        std::cerr << "tarvik --render: " << error.text << '\n';
        return 2;
    }
    std::copy(std::begin(CIniFile::kDefaultColors), std::end(CIniFile::kDefaultColors),
              o.request.colors.begin());
    CIniFile ini;
    ini.ReadColorFile(o.request.colors.data());  // without one, the defaults

    // No display: draw offscreen rather than fail to connect.
    const auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A file size limit fails the write (and so the command) instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    const ChartPicture picture(doc, o.request);
    const QString failure = picture.Save(QString::fromLocal8Bit(o.output.c_str()));
    if (!failure.isEmpty()) {
        std::cerr << "tarvik --render: " << failure.toStdString() << '\n';
        return 1;
    }
    return 0;
}
