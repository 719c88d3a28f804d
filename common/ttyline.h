#pragma once

// The kernel side of a serial line: line format and rate through termios2
// (any rate, 14400, 56000 and 256000 included) and the line-error counters.
// Kept apart from CComPort because <asm/termbits.h> clashes with <termios.h>.
namespace ttyline {

struct LineFormat {
    unsigned inputRate = 0;
    unsigned outputRate = 0;
    int dataBits = 0;
    bool parity = false;
    int stopBits = 0;
    bool raw = false;  // no echo, no canonical mode, no output processing
};

// Puts the line into raw 8N1 with the receiver on and modem lines ignored;
// rate 0 keeps the current rate. Returns 0 or the errno of the failing call
// (EINVAL when the device settles more than 2 % away from the rate asked).
int SetRaw8N1(int fd, unsigned rate);

// Throws away what waits in the driver's input and output queues, so a
// freshly opened port starts clean. Returns 0 or the errno.
int DiscardQueues(int fd);

// Throws away what waits in the input queue alone. Returns 0 or the errno.
int DiscardInput(int fd);

// Reads the line format back (for checks and diagnostics).
bool QueryLineFormat(int fd, LineFormat* format);

struct ErrorCounts {
    int frame = 0, parity = 0, overrun = 0, brk = 0;
};
// False where the device keeps no counters (a pseudo-terminal).
bool ReadErrorCounts(int fd, ErrorCounts* counts);

}  // namespace ttyline
