#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shownquantity.h"

// The time chart's arithmetic, free of any drawing: where a sample and a
// value land in pixels, the label and read-out texts, the growth of the
// scroll extent and the zoom steps. All positions are graph pixels with
// x to the right and y downwards; H is the height of the view window.
namespace chart {

inline constexpr int kMargin = 70;              // every side of the plot
inline constexpr int kPlotExtra = 2 * kMargin;  // H - P
inline constexpr int kTickStep = 10;            // pixels between value ticks
inline constexpr int kDottedEvery = 10;         // every tenth tick / sample is dotted
inline constexpr int kLabelX = 3;               // client x of the value labels
inline constexpr int kZoomStretchLimit = 128;   // stretch doubles s only below it
inline constexpr int kZoomCompressFloor = 4;    // compress halves s only from it
inline constexpr int kValueAboveBlanks = 39;    // value read-out above the plot
inline constexpr int kBlankReadout = 32;        // time read-out and value below the plot

// x of sample i at s pixels per sample.
constexpr int SampleX(int i, int s) {
    return kMargin + i * s;
}

// The vertical scale of one pass: both limits rounded to single precision
// and the value of one pixel.
struct ValueScale {
    float yMin = 0;
    float yMax = 0;
    float perPixel = 0;  // u; meaningless unless Valid()
    int height = 0;      // H
    bool Valid() const { return height - kPlotExtra > 0; }
};
ValueScale MakeValueScale(double yMax, double yMin, int windowHeight);

// y of value v: clamped to the limits, never below the top frame line or
// under the time axis.
int ValueY(double v, const ValueScale& scale);
// The row of a limit line at value v: as ValueY, but only a value inside the
// plot has one (a limit off the scale is not drawn along the frame).
std::optional<int> LimitRow(double v, const ValueScale& scale);
// Whether a stored value is drawn at all (the no-value marker is not).
inline bool IsDrawn(double v) {
    return v > -1000.0;
}

// One value label: its text and the client y of its top edge.
struct ValueLabel {
    std::string text;
    int top = 0;
};
// Every value label for a window H pixels high, from the bottom up; none
// when the limits are equal or reversed or the plot has no height.
std::vector<ValueLabel> ValueLabels(double yMax, double yMin, int windowHeight);

// The read-out texts for the graph point (x, y); the value in the shown
// quantity's unit (a dew point is a temperature).
std::string ValueReadout(double yMax, double yMin, int windowHeight, int y, ShownQuantity shown);
std::string TimeReadout(int x, int s, const std::int32_t* stamps, int n);

// Extent check: grows width to leave room for 50 more samples once the
// stored samples come within 200 pixels of its end. Returns whether it grew.
bool GrowExtent(std::int32_t& width, int n, int s);

// Zoom steps; both set the width to s x zoom span + 100. Compress returns
// false (and changes nothing) below s = 4.
void Stretch(std::uint16_t& s, std::int32_t& width, std::int32_t zoomSpan);
bool Compress(std::uint16_t& s, std::int32_t& width, std::int32_t zoomSpan);

// Sample positions m (x = SampleX(m, s)) of the vertical grid pass:
// dotted lines stand at every tenth, labelled with stamp m while m < n.
constexpr bool IsDottedSample(int m) {
    return m > 0 && m % kDottedEvery == 0;
}
// Time labels are 10 s pixels apart (20 at s = 2) but some 50 wide: where
// they would overprint each other, only every stride-th dotted position,
// counted from sample 0's label, keeps its label. textWidth is the width of
// a label's digits; its trailing blank may be covered by the next label.
constexpr int TimeLabelStride(int s, int textWidth) {
    const int apart = kDottedEvery * s;
    if (apart <= 0 || textWidth <= apart) return 1;
    return (textWidth + apart - 1) / apart;
}
constexpr bool HasTimeLabel(int m, int n, int stride = 1) {
    return IsDottedSample(m) && m < n && (m / kDottedEvery) % stride == 0;
}
// Rows of the horizontal grid pass: dotted every 100 pixels above the axis.
constexpr bool IsDottedRow(int y, int windowHeight) {
    const int above = windowHeight - kMargin - y;
    return above > 0 && above % (kTickStep * kDottedEvery) == 0;
}

// Integer division rounding towards minus infinity, for pixel-to-sample.
constexpr int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace chart
