#pragma once

#include <string>

// printf's "%.<decimals>f" as the C locale writes it, whatever locale the
// window toolkit has set: always a decimal point, and a minus for negative
// zero too, so a limit of -0 reads the same in the dialog and on the chart.
std::string FixedDecimal(double value, int decimals);
