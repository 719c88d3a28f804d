#pragma once

#include <cstdint>
#include <string>

#include "clock.h"

// Numeric and text helpers shared by both programs.
class CTools {
public:
    explicit CTools(const Clock& clock = SystemClock::Instance()) : clock_(clock) {}
    virtual ~CTools();

    // Saturation vapour pressure over water, hPa, for t in degrees Celsius.
    double SaturationPressure(double t) const;
    // Psychrometric relative humidity in per cent, limited to 0..100
    // (NaN passes through when a temperature is below absolute zero).
    double RelativeHumidity(double dry, double wet, double coefficient, double pressure) const;
    // Strict decimal parser for dialog fields: up to five leading spaces,
    // optional '-', digits and at most one '.', nothing else.
    bool ParseDecimal(const std::string& text, float* value) const;
    // Every '.' among the first count bytes becomes ','.
    void DecimalComma(char* buffer, int count) const;
    // "HH:MM:SS " of the current local time.
    std::string TimeStampText() const;

    // "HH:MM:SS " of a stored time stamp; its 32 bits are read as unsigned
    // so that dates after January 2038 come out right.
    static std::string TimeText(std::int32_t stamp);
    // "%.4f" with a decimal comma.
    static std::string CommaNumber(double value);
    // The same appended at out, which needs kCommaNumberRoom bytes; returns
    // the end of the text. Fast enough for a whole day of samples.
    static constexpr int kCommaNumberRoom = 330;  // DBL_MAX has 309 integer digits
    static char* AppendCommaNumber(char* out, double value);
    // Two digits of value 0..99 ("07") at out; returns the end.
    static char* AppendTwoDigits(char* out, int value);

private:
    const Clock& clock_;
};
