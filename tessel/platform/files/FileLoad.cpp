/*
 * Opens path through OpenRegularFile and serves its bytes through a stream buffer bounded by
 * largest. The constructor drops the descriptor when fstat fails or reports a size above the
 * bound. underflow counts down the bytes allowed in left, and marks the load failed when a read
 * returns more than remain.
 */
#include "FileLoad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "RegularFile.h"

namespace tessel::platform {

FileLoad::FileLoad(const std::string& path, std::int64_t largest) {
    buffer_.fd = OpenRegularFile(path, O_RDONLY);
    buffer_.left = largest;
    struct stat opened {};
    if (buffer_.fd >= 0 && (::fstat(buffer_.fd, &opened) != 0 || opened.st_size > largest)) {
        ::close(buffer_.fd);
        buffer_.fd = -1;
    }
}

FileLoad::~FileLoad() {
    if (buffer_.fd >= 0) ::close(buffer_.fd);
}

FileLoad::Buffer::int_type FileLoad::Buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (fd < 0 || failed) return traits_type::eof();
    // One byte more than may be read tells a file that grew past the bound from one that ends
    // there.
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(left, static_cast<std::int64_t>(chars.size()) - 1) + 1);
    ssize_t got = 0;
    do {
        got = ::read(fd, chars.data(), wanted);
    } while (got < 0 && errno == EINTR);
    if (got < 0 || got > left) failed = true;
    if (got <= 0 || failed) return traits_type::eof();
    left -= got;
    setg(chars.data(), chars.data(), chars.data() + got);
    return traits_type::to_int_type(*gptr());
}

}  // namespace tessel::platform
