/*
 * Sets and reads a serial line's rate in whole baud through the kernel's termios2 ioctls, so
 * nonstandard rates work.
 */
#include "LineSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace torrin {

bool SetLineSpeed(int fd, int baudrate) {
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0) return false;
    // Clearing the rate codes for both directions and setting BOTHER makes the kernel take
    // c_ispeed and c_ospeed as plain baud numbers.
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = static_cast<speed_t>(baudrate);
    settings.c_ospeed = static_cast<speed_t>(baudrate);
    return ioctl(fd, TCSETS2, &settings) == 0;
}

int LineSpeed(int fd) {
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0) return 0;
    // Reports the output rate only.
    return static_cast<int>(settings.c_ospeed);
}

}  // namespace torrin
