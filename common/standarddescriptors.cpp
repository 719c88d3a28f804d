#include "standarddescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool EnsureStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // open() takes the lowest free number: this one, as the lower ones are open.
        const int opened = open("/dev/null", O_RDWR);
        if (opened < 0) return false;
        if (opened != fd) {
            close(opened);
            return false;
        }
    }
    return true;
}
