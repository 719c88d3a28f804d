#include "tools.h"

#include <charconv>
#include <cmath>
#include <ctime>

namespace {

// Magnus-type fit of the saturation pressure over water (result in Pa).
constexpr double kKelvinOffset = 273.16;
constexpr double kA0 = -6094.4692;
constexpr double kA1 = 21.1249952;
constexpr double kA2 = -0.027245552;
constexpr double kA3 = 1.685339e-05;
constexpr double kLogFactor = 2.4575506;
constexpr double kPascalsPerHectopascal = 100.0;
constexpr double kPressureScale = 1000.0;

std::string ClockText(std::time_t when) {
    std::tm local{};
    char text[16] = {};
    if (localtime_r(&when, &local) == nullptr) return "00:00:00 ";
    std::strftime(text, sizeof text, "%H:%M:%S ", &local);
    return text;
}

}  // namespace

CTools::~CTools() = default;

double CTools::SaturationPressure(double t) const {
    const double T = t + kKelvinOffset;
    const double S = ((kA3 * T + kA2) * T + kA1) * T + kA0;
    return std::exp(S / T + kLogFactor * std::log(T)) / kPascalsPerHectopascal;
}

double CTools::RelativeHumidity(double dry, double wet, double coefficient, double pressure) const {
    const double dryPressure = SaturationPressure(dry);
    const double wetPressure = SaturationPressure(wet);
    const double e = wetPressure - ((dry - wet) * coefficient) / (kPressureScale / pressure);
    double rh = e / dryPressure * 100.0;
    // NaN (a temperature below absolute zero) fails both tests and passes on.
    if (rh < 0) rh = 0;
    if (rh > 100) rh = 100;
    return rh;
}

bool CTools::ParseDecimal(const std::string& text, float* value) const {
    std::size_t pos = 0;
    for (int spaces = 0; spaces < 5 && pos < text.size() && text[pos] == ' '; ++spaces) ++pos;
    if (pos >= text.size()) return false;
    bool negative = false;
    if (text[pos] == '-') {
        negative = true;
        ++pos;
    } else if (text[pos] < '0' || text[pos] > '9') {
        return false;
    }
    float v = 0.0f;
    bool pointSeen = false;
    int decimals = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '.') {
            if (pointSeen) return false;
            pointSeen = true;
        } else if (c >= '0' && c <= '9') {
            // Every step is rounded to single precision, as the dialogs expect.
            v = static_cast<float>(v * 10.0f + static_cast<float>(c - '0'));
            if (pointSeen) ++decimals;
        } else {
            return false;
        }
    }
    for (int i = 0; i < decimals; ++i) v = v / 10.0f;
    *value = negative ? -v : v;
    return true;
}

void CTools::DecimalComma(char* buffer, int count) const {
    for (int i = 0; i < count; ++i)
        if (buffer[i] == '.') buffer[i] = ',';
}

std::string CTools::TimeStampText() const {
    return ClockText(static_cast<std::time_t>(clock_.Now()));
}

std::string CTools::TimeText(std::int32_t stamp) {
    return ClockText(static_cast<std::time_t>(static_cast<std::uint32_t>(stamp)));
}

std::string CTools::CommaNumber(double value) {
    // to_chars ignores the locale, so the point is always '.' before the swap.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    if (result.ec != std::errc()) return "0,0000";
    std::string out(text, result.ptr);
    for (char& c : out)
        if (c == '.') c = ',';
    return out;
}
