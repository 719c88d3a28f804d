#include "serialline.h"

#include "speedlist.h"

SerialLine::~SerialLine() = default;

std::unique_ptr<OpenedLine> SerialLine::OpenByNumber(int portIndex, int speedIndex,
                                                     Notice& notice) {
    return Open(PortName(portIndex), SpeedText(speedIndex), notice);
}

std::string SerialLine::PortName(int portIndex) {
    return "COM" + std::to_string(portIndex + 1);
}
