#pragma once

#include <QStringList>

// The port and speed lists both windows offer, in the order of the indexes
// ComPort.ini stores: "COM1" .. "COM10", "600" .. "256000".
QStringList PortChoices();
QStringList SpeedChoices();
