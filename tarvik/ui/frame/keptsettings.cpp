/*
 * Carries the user's settings between QSettings and the program's state. Reading treats the store
 * as something a person may have edited: a value that is missing, malformed or out of range is
 * passed over, and what the target already held stays. Read() and Write() cover the chart, the
 * polling and, through ReadHumidity() and WriteHumidity(), the humidity parameters; web access has
 * its own pair of functions, which the caller must call separately.
 */
#include "keptsettings.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "dlgperiod.h"
#include "dlgsetparametrrh.h"
#include "humidityoptions.h"

namespace kept_settings {
namespace {

// Reading and writing share these keys; renaming one makes the values already kept under the old
// name unreachable.
constexpr const char* kShownChannels = "Chart/ShownChannels";  // the enabled-channel mask
constexpr const char* kYMax = "Chart/YMax";
constexpr const char* kYMin = "Chart/YMin";
constexpr const char* kPollingPeriod = "Acquisition/PollingPeriod";  // seconds
constexpr const char* kWetChannel = "Humidity/WetChannel";  // 1..10, as the dialog names it
constexpr const char* kCoefficient = "Humidity/Coefficient";
constexpr const char* kPressure = "Humidity/Pressure";  // hPa
constexpr const char* kIceBulb = "Humidity/IceBulb";
constexpr const char* kWebOn = "WebAccess/On";
constexpr const char* kWebPort = "WebAccess/Port";
constexpr const char* kWebLocalOnly = "WebAccess/LocalOnly";

// The number kept under key, when there is one.
std::optional<double> Number(const QSettings& settings, const char* key) {
    bool ok = false;
    const double value = settings.value(key).toDouble(&ok);
    // The finite test matters because "inf" and "nan" convert without an error.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> WholeNumber(const QSettings& settings, const char* key) {
    bool ok = false;
    const int value = settings.value(key).toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// The shortest text that reads back as the same single-precision value
// ("0.65", not the double nearest to it).
QString Shortest(float value) {
    // As a double, 0.65f would be written as 0.64999997615814.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, static_cast<qsizetype>(end - text));
}

}  // namespace

void ReadHumidity(const QSettings& settings, HumidityParameters& humidity) {
    // Kept from 1, used from 0: a kept 1 becomes index 0, and WriteHumidity() adds the 1 back. A
    // kept 0 is refused, so the index cannot become -1.
    if (const auto wet = WholeNumber(settings, kWetChannel);
        wet && *wet >= 1 && *wet <= kChannelCount)
        humidity.wetChannel = *wet - 1;
    // The dialog's range: a value it would refuse is not taken from a file either.
    if (const auto coefficient = Number(settings, kCoefficient);
        coefficient && CDlgSetParametrRh::CoefficientAllowed(static_cast<float>(*coefficient)))
        humidity.coefficient = static_cast<float>(*coefficient);
    if (const auto pressure = Number(settings, kPressure);
        pressure && humidity_rules::PressureInRange(*pressure))
        humidity.pressure = static_cast<float>(*pressure);
    // A missing key would read as false, so without contains() it would switch off a value already
    // set.
    if (settings.contains(kIceBulb)) humidity.iceBulb = settings.value(kIceBulb).toBool();
}

void WriteHumidity(QSettings& settings, const HumidityParameters& humidity) {
    settings.setValue(kWetChannel, humidity.wetChannel + 1);
    settings.setValue(kCoefficient, Shortest(humidity.coefficient));
    settings.setValue(kPressure, Shortest(humidity.pressure));
    settings.setValue(kIceBulb, humidity.iceBulb);
}

WebAccessSettings ReadWebAccess(const QSettings& settings) {
    // Starts from the structure's defaults, not from values of the caller, so these stand for
    // whatever is not kept.
    WebAccessSettings web;
    if (settings.contains(kWebOn)) web.on = settings.value(kWebOn).toBool();
    if (const auto port = WholeNumber(settings, kWebPort); port && *port >= 1 && *port <= 65535)
        web.port = *port;
    if (settings.contains(kWebLocalOnly)) web.localOnly = settings.value(kWebLocalOnly).toBool();
    return web;
}

void WriteWebAccess(QSettings& settings, const WebAccessSettings& web) {
    settings.setValue(kWebOn, web.on);
    settings.setValue(kWebPort, web.port);
    settings.setValue(kWebLocalOnly, web.localOnly);
}

void Read(const QSettings& settings, ProgramState& program, AcquisitionSettings& acquisition,
          GraphState& graph) {
    // A mask of 0, no channel shown, is valid and is restored as such.
    if (const auto mask = WholeNumber(settings, kShownChannels);
        mask && *mask >= 0 && *mask <= ProgramState::kAllChannels) {
        program.enabledMask = *mask;
        // The properties pane shows these on its first tick; without a kept
        // mask it writes its own first state (channel 1 alone) instead.
        program.settingsChanged = true;
    }
    const auto yMax = Number(settings, kYMax);
    const auto yMin = Number(settings, kYMin);
    // The bounds are taken as a pair or not at all. A kept minimum of 10 with a maximum of 5
    // changes neither, and equal bounds are refused too, as the axis would have no height.
    if (yMax && yMin && *yMin < *yMax) {
        graph.yMax = *yMax;
        graph.yMin = *yMin;
    }
    if (const auto period = WholeNumber(settings, kPollingPeriod);
        period && *period >= CDlgPeriod::kShortestPeriod)
        acquisition.pollingPeriod = *period;
    // Only the humidity part of the acquisition settings is handed on; the polling period was
    // dealt with above.
    ReadHumidity(settings, acquisition);
}

void Write(QSettings& settings, const ProgramState& program, const AcquisitionSettings& acquisition,
           const GraphState& graph) {
    settings.setValue(kShownChannels, program.enabledMask);
    // Both bounds must be written, since Read() ignores one without the other.
    settings.setValue(kYMax, graph.yMax);
    settings.setValue(kYMin, graph.yMin);
    settings.setValue(kPollingPeriod, acquisition.pollingPeriod);
    WriteHumidity(settings, acquisition);
}

}  // namespace kept_settings
