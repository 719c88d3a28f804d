#pragma once

#include <cstdint>

// A serial line while it is open, as SerialLine::Open hands it out; the line
// closes when the object goes. A line error (frame, parity, overrun, break)
// fails every later read and write (0 bytes) until the port is opened again.
class OpenedLine {
public:
    OpenedLine() = default;
    virtual ~OpenedLine();
    OpenedLine(const OpenedLine&) = delete;
    OpenedLine& operator=(const OpenedLine&) = delete;

    // The count written.
    virtual std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) = 0;
    // Up to count bytes within the port's read time-outs; the count read.
    virtual std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) = 0;
    // Drops what has arrived and not been read, so the next read starts
    // with what comes after this moment.
    virtual void DiscardInput() = 0;
};
