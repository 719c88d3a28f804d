#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archiverecord.h"
#include "channels.h"
#include "readingrule.h"

// One line of a calibration certificate: at this reading (°C) the
// thermometer needs this correction (°C) added.
struct CorrectionPoint {
    double reading = 0;
    double correction = 0;

    bool operator==(const CorrectionPoint&) const = default;
};

// The calibration corrections of the ten channels. Between a channel's
// points the correction is interpolated linearly; below the first and above
// the last the nearest point's correction holds, so a single point is a
// constant offset; a channel without points is not corrected. The corrected
// value is the reading plus its correction. A value that is no reading
// (IsReading() false: -1000 and below, 5000 and above, NaN) is never changed.
class ChannelCorrections {
public:
    static constexpr double kNoValue = -1000.0;
    // A correction beyond 100 K is no calibration.
    static constexpr double kLargestCorrection = 100.0;

    // Sets channel's points (0..9) in any order; they are kept sorted by
    // reading. Refuses (false, *error says why, nothing changed) a reading
    // outside the instrument's range, a correction beyond ±100 °C (NaN
    // included) and two points at the same reading.
    bool Set(int channel, std::vector<CorrectionPoint> points, std::string* error = nullptr);
    // Why a point cannot stand (its range); empty when it can.
    static std::string PointProblem(const CorrectionPoint& point);
    // The two ranges PointProblem() checks (NaN lies in neither).
    static bool ReadingInRange(double reading) { return IsReading(reading); }
    static bool CorrectionInRange(double correction) {
        return correction >= -kLargestCorrection && correction <= kLargestCorrection;
    }
    void Clear(int channel) { Set(channel, {}); }
    const std::vector<CorrectionPoint>& Points(int channel) const;

    // Bit k set: channel k has points.
    std::uint32_t CorrectedMask() const;
    bool Empty() const { return CorrectedMask() == 0; }

    double CorrectionAt(int channel, double reading) const;
    double Apply(int channel, double value) const;
    // Applies the corrections to the channels of mask in values[0..9].
    void ApplyTo(double* values, std::uint32_t mask) const;
    // The same on the values of an archive record (channels 11 and 12 have
    // no corrections).
    void ApplyTo(ArchiveRecord& record) const;

    bool operator==(const ChannelCorrections&) const = default;

private:
    std::array<std::vector<CorrectionPoint>, kChannelCount> points_;
};

// "1, 3, 10": the numbers of the channels in mask.
std::string ChannelNumbersText(std::uint32_t mask);
