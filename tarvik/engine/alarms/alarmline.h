#pragma once

#include <string>

#include "alarmmonitor.h"

namespace alarm_limits {

// The message pane line of an alarm event, values with a decimal comma as
// the window shows them: "Канал3: температура 31,25 выше предела 30,00",
// "Канал3: температура 29,40 в норме".
std::string AlarmLine(const Event& event);

}  // namespace alarm_limits
