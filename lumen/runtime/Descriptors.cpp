#include "runtime/Descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int aboveStandardStreams(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // The kernel answers EINVAL when the descriptor limit lies at or below 3: no descriptor above
    // the standard streams can be had, which is the limit's doing.
    const int error = moved < 0 && errno == EINVAL ? EMFILE : errno;
    ::close(fd);
    errno = error;
    return moved;
}
