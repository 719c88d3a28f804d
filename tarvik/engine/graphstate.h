#pragma once

#include <cstdint>
#include <string>

#include "shownquantity.h"

// Everything the time chart needs besides the samples: the scale the user
// sets, the view's modes and the crosshair read-out. A program starts with
// these values (the window then with the Y range it kept); a reset or an
// opened file keeps the scale.
struct GraphState {
    struct Extent {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    // Scale.
    std::uint16_t pixelsPerSample = 10;  // s: horizontal distance between neighbouring samples
    double yMax = 100.0;
    double yMin = -50.0;
    std::int32_t zoomSpan = 50;  // sample widths a zoom step adds to the extent
    Extent scrollExtent;         // 0 x 0 until the first reset or layout
    bool layoutPending = false;  // the Y limits changed: lay out again with the next sample

    // Modes. What the chart shows is what every view beside it shows too:
    // the crosshair, the cursors, the statistics and the picture read it.
    ShownQuantity shown = ShownQuantity::Temperature;
    bool autoScroll = true;

    // Crosshair and its read-out.
    Point cursor;  // client pixels
    bool crosshairDrawn = false;
    std::string timeReadout;
    std::string valueReadout;
};
