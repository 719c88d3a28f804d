#pragma once

#include <memory>
#include <string>

#include "notice.h"
#include "openedline.h"

// Where the runs get their serial line from. CComPort opens the real port;
// tests give a scripted line instead, so runs and windows are tested without
// timing. The windows are given one by their program's main(); the engines
// hold only what it opened.
class SerialLine {
public:
    virtual ~SerialLine();

    // A port name ("COM3") or device path, at a text of the speed list
    // ("9600"; a text not in the list keeps the port's current rate). Null
    // once the failure has been told through notice ("Ошибка при обращении
    // к COM3"): the caller adds only its own verdict.
    virtual std::unique_ptr<OpenedLine> Open(const std::string& portName,
                                             const std::string& speedText, Notice& notice) = 0;

    // The port as ComPort.ini numbers it: PortName(portIndex) at the speed
    // of list entry speedIndex (outside the list: the current rate).
    std::unique_ptr<OpenedLine> OpenByNumber(int portIndex, int speedIndex, Notice& notice);

    static std::string PortName(int portIndex);  // 0 -> "COM1"
};
