// Only kernel headers here: <asm/termbits.h> defines its own struct termios.
#include "ttyline.h"

#include <asm/termbits.h>
#include <errno.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace ttyline {

int SetRaw8N1(int fd, unsigned rate) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
    if (rate != 0) {
        tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
        tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
        tio.c_ispeed = rate;
        tio.c_ospeed = rate;
    }
    // What cfmakeraw does, on the kernel's record.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // Reads never wait in the driver; CComPort times them with poll().
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (ioctl(fd, TCSETS2, &tio) != 0) return errno;
    if (rate == 0) return 0;
    // Some UARTs quietly fall back to another rate they can make; a line at
    // the wrong speed is a failed set-up, not a working port.
    struct termios2 set {};
    if (ioctl(fd, TCGETS2, &set) != 0) return errno;
    const unsigned off = set.c_ospeed > rate ? set.c_ospeed - rate : rate - set.c_ospeed;
    return off * 50 > rate ? EINVAL : 0;  // more than 2 % away
}

int DiscardQueues(int fd) {
    return ioctl(fd, TCFLSH, TCIOFLUSH) == 0 ? 0 : errno;
}

int DiscardInput(int fd) {
    return ioctl(fd, TCFLSH, TCIFLUSH) == 0 ? 0 : errno;
}

bool QueryLineFormat(int fd, LineFormat* format) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return false;
    format->inputRate = tio.c_ispeed;
    format->outputRate = tio.c_ospeed;
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            format->dataBits = 5;
            break;
        case CS6:
            format->dataBits = 6;
            break;
        case CS7:
            format->dataBits = 7;
            break;
        default:
            format->dataBits = 8;
            break;
    }
    format->parity = (tio.c_cflag & PARENB) != 0;
    format->stopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
    format->raw = (tio.c_lflag & (ECHO | ICANON)) == 0 && (tio.c_oflag & OPOST) == 0;
    return true;
}

bool ReadErrorCounts(int fd, ErrorCounts* counts) {
    struct serial_icounter_struct icount {};
    if (ioctl(fd, TIOCGICOUNT, &icount) != 0) return false;
    counts->frame = icount.frame;
    counts->parity = icount.parity;
    counts->overrun = icount.overrun + icount.buf_overrun;
    counts->brk = icount.brk;
    return true;
}

}  // namespace ttyline
