#include "portchoices.h"

#include <string_view>

#include "comport.h"
#include "speedlist.h"

QStringList PortChoices() {
    QStringList ports;
    for (int i = 0; i < kPortCount; ++i) ports << QString::fromStdString(CComPort::PortName(i));
    return ports;
}

QStringList SpeedChoices() {
    QStringList speeds;
    for (std::string_view speed : kSpeedTexts)
        speeds << QString::fromLatin1(speed.data(), static_cast<qsizetype>(speed.size()));
    return speeds;
}
