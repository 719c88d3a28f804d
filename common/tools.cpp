#include "tools.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "storedstamp.h"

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

char* CTools::AppendTwoDigits(char* out, int value) {
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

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
    return ClockText(StampTime(stamp));
}

std::string CTools::CommaNumber(double value) {
    char text[kCommaNumberRoom];
    return std::string(text, AppendCommaNumber(text, value));
}

char* CTools::AppendCommaNumber(char* out, double value) {
    // Fast path: |v| * 10^4 rounded to an integer, then split into the
    // integer part and four decimals. Below 10^10 the product is within 1e-6
    // of the exact one, so whenever its fraction is not that close to one
    // half the rounding is the same as printf's; near halves, and for large
    // or non-finite values, to_chars decides.
    const double magnitude = std::fabs(value) * 10000.0;
    if (magnitude < 1e10) {
        const auto whole = static_cast<std::uint64_t>(magnitude);
        const double fraction = magnitude - static_cast<double>(whole);  // exact
        if (std::fabs(fraction - 0.5) > 1e-5) {
            const std::uint64_t units = whole + (fraction > 0.5 ? 1 : 0);
            if (std::signbit(value)) *out++ = '-';  // "-0,0000" as printf writes it
            out = std::to_chars(out, out + 24, units / 10000).ptr;
            *out++ = ',';
            const auto decimals = static_cast<int>(units % 10000);
            out = AppendTwoDigits(out, decimals / 100);
            return AppendTwoDigits(out, decimals % 100);
        }
    }
    // to_chars rounds the exact binary value to nearest, ties to even, as
    // glibc's printf does, and ignores the locale: the point is always '.'.
    char* end = std::to_chars(out, out + kCommaNumberRoom, value, std::chars_format::fixed, 4).ptr;
    for (char* c = out; c != end; ++c)
        if (*c == '.') {
            *c = ',';
            break;
        }
    return end;
}
