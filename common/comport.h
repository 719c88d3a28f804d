#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "notice.h"
#include "serialline.h"

// Closes a port handle returned by CComPort; the invalid handle is ignored.
void ClosePortHandle(PortHandle handle);

// Where the port writes its line-error texts ("WF error 5\n"), why a device
// is no serial port and why it may not be opened: standard output in the
// window programs, the log on standard error in the command-line tool.
using LineErrorSink = std::function<void(const std::string& text)>;
void PrintToStdout(const std::string& text);
void PrintToStderr(const std::string& text);

// The serial port the instrument hangs on: opened by name and speed, set to
// raw 8N1 with the instrument's read time-outs, then plain blocking reads
// and writes. The object never closes the handle; its owner does.
class CComPort : public SerialLine {
public:
    explicit CComPort(Notice& notice, LineErrorSink lineErrors = PrintToStdout);
    ~CComPort() override;

    // An index outside 0..11 keeps the port's current rate.
    PortHandle OpenPortByNumber(int portIndex, int speedIndex) override;
    PortHandle OpenPort(const std::string& portName, const std::string& speedText) override;

    // One write; the count written. A failed write prints "WF error %d\n".
    std::uint32_t WriteBytes(PortHandle handle, const std::uint8_t* buffer,
                             std::uint32_t count) override;
    // Up to the low 16 bits of count bytes: returns when they have all come,
    // after a 50 ms gap following a byte, or after 50 + 10 * count ms.
    std::uint32_t ReadBlock(PortHandle handle, std::uint8_t* buffer, std::uint32_t count) override;
    void DiscardInput(PortHandle handle) override;
    void ClosePort(PortHandle handle) override { ClosePortHandle(handle); }

    PortHandle Handle() const { return handle_; }

    static std::string PortName(int portIndex);  // 0 -> "COM1"

private:
    struct LineErrorCounts {
        int frame = 0, parity = 0, overrun = 0, brk = 0;
        bool known = false;  // false where the device keeps no counters (a pty)
    };
    bool LineErrorSeen(PortHandle handle);

    Notice& notice_;
    LineErrorSink lineErrors_;
    PortHandle handle_ = INVALID_PORT_HANDLE;
    LineErrorCounts countsAtOpen_;
    bool lineFailed_ = false;
};
