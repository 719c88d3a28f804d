#pragma once

#include <cstdint>
#include <string>

// A port handle is a POSIX file descriptor; -1 marks a failed open.
using PortHandle = int;
inline constexpr PortHandle INVALID_PORT_HANDLE = -1;

// The serial line a run talks to the instrument through. CComPort is the real
// port; tests give the runs a scripted line instead, so they run without
// timing. A line error (frame, parity, overrun, break) fails every later
// read and write (0 bytes) until the port is opened again.
class SerialLine {
public:
    virtual ~SerialLine();

    // "COM" + (portIndex + 1) at the speed of the list entry speedIndex;
    // INVALID_PORT_HANDLE after the failure has been told to the user.
    virtual PortHandle OpenPortByNumber(int portIndex, int speedIndex) = 0;
    // A port name ("COM3") or device path, and a text of the speed list.
    virtual PortHandle OpenPort(const std::string& portName, const std::string& speedText) = 0;
    // The count written.
    virtual std::uint32_t WriteBytes(PortHandle handle, const std::uint8_t* buffer,
                                     std::uint32_t count) = 0;
    // Up to count bytes within the port's read time-outs; the count read.
    virtual std::uint32_t ReadBlock(PortHandle handle, std::uint8_t* buffer,
                                    std::uint32_t count) = 0;
    // Drops what has arrived and not been read, so the next read starts
    // with what comes after this moment. The invalid handle is ignored.
    virtual void DiscardInput(PortHandle handle) = 0;
    // The invalid handle is ignored.
    virtual void ClosePort(PortHandle handle) = 0;
};
