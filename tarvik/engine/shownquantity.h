#pragma once

// What the chart and every view beside it show of the stored samples: the
// temperatures, the relative humidities or the dew points. One selector,
// read by the chart, the crosshair, the cursors, the statistics, the
// picture and the page.
enum class ShownQuantity { Temperature, Humidity, DewPoint };

// The unit the quantity is given in.
inline const char* UnitOf(ShownQuantity quantity) {
    return quantity == ShownQuantity::Humidity ? "%" : "°C";
}
