/*
 * Gives FileLoad its stream: the constructor opens only a plain file read-only, the destructor
 * closes it, and underflow refills a 4096-byte buffer from the descriptor whenever the stream runs
 * dry.
 */
#include "FileLoad.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "RegularFile.h"

namespace tessel::platform {

FileLoad::FileLoad(const std::string& path) {
    buffer_.fd = OpenRegularFile(path, O_RDONLY);
}

FileLoad::~FileLoad() {
    if (buffer_.fd >= 0) ::close(buffer_.fd);
}

FileLoad::Buffer::int_type FileLoad::Buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (fd < 0 || failed) return traits_type::eof();
    ssize_t got = 0;
    do {
        got = ::read(fd, chars.data(), chars.size());
    } while (got < 0 && errno == EINTR);
    // A failed read sets failed, so later calls report the end at once instead of reading again;
    // an interrupted read is retried.
    if (got < 0) failed = true;
    if (got <= 0) return traits_type::eof();
    setg(chars.data(), chars.data(), chars.data() + got);
    return traits_type::to_int_type(*gptr());
}

}  // namespace tessel::platform
