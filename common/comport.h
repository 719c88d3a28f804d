#pragma once

#include <cstdint>
#include <string>

#include "notice.h"

// A port handle is a POSIX file descriptor; -1 marks a failed open.
using PortHandle = int;
inline constexpr PortHandle INVALID_PORT_HANDLE = -1;

// Closes a port handle returned by CComPort; the invalid handle is ignored.
void ClosePortHandle(PortHandle handle);

// The serial port the instrument hangs on: opened by name and speed, set to
// raw 8N1 with the instrument's read time-outs, then plain blocking reads
// and writes. The object never closes the handle; its owner does.
class CComPort {
public:
    explicit CComPort(Notice& notice);
    virtual ~CComPort();

    // "COM" + (portIndex + 1) at the speed of the list entry speedIndex;
    // an index outside 0..11 keeps the port's current rate.
    PortHandle OpenPortByNumber(int portIndex, int speedIndex);
    PortHandle OpenPort(const std::string& portName, const std::string& speedText);

    // One write; the count written. A failed write prints "WF error %d\n".
    std::uint32_t WriteBytes(PortHandle handle, const std::uint8_t* buffer, std::uint32_t count);
    // Up to the low 16 bits of count bytes: returns when they have all come,
    // after a 50 ms gap following a byte, or after 50 + 10 * count ms.
    std::uint32_t ReadBlock(PortHandle handle, std::uint8_t* buffer, std::uint32_t count);

    PortHandle Handle() const { return handle_; }

    static std::string PortName(int portIndex);  // 0 -> "COM1"

private:
    struct LineErrorCounts {
        int frame = 0, parity = 0, overrun = 0, brk = 0;
        bool known = false;  // false where the device keeps no counters (a pty)
    };
    bool LineErrorSeen(PortHandle handle);

    Notice& notice_;
    PortHandle handle_ = INVALID_PORT_HANDLE;
    bool stepResult_ = false;
    LineErrorCounts countsAtOpen_;
    bool lineFailed_ = false;
};
