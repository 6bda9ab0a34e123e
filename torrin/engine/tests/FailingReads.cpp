/*
 * Wraps the system read so tests can make reads of one named file stop at a set byte offset and
 * then fail. A FailingReads object arms the single global `failing` entry on construction and
 * clears it on destruction. The wrapper matches file descriptors against it by path.
 */
#include "FailingReads.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

extern "C" ssize_t __real_read(int fd, void* buffer, size_t count);
extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t count);

namespace torrin::test {

namespace {

struct Failing {
    std::filesystem::path path;
    off_t after = 0;
    int failures = 0;
};

// There is only one slot, so only one FailingReads can be armed at a time.
std::optional<Failing> failing;

bool IsTheFailingFile(int fd) {
    std::error_code error;
    // The descriptor is resolved to a path through Linux's /proc/self/fd links. The path is
    // compared with the canonical path stored by the constructor.
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return !error && path == failing->path;
}

}  // namespace

FailingReads::FailingReads(const std::string& path, off_t after) {
    failing = Failing{std::filesystem::canonical(path), after};
}

FailingReads::~FailingReads() {
    failing.reset();
}

int FailingReads::Failures() const {
    return failing->failures;
}

}  // namespace torrin::test

// Reads of the failing file stop short at `after`, then fail; every other read is the system's.
ssize_t __wrap_read(int fd, void* buffer, size_t count) {
    using torrin::test::failing;
    if (failing && torrin::test::IsTheFailingFile(fd)) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= failing->after) {
            ++failing->failures;
            errno = EIO;
            return -1;
        }
        // Clipping the count makes a read that spans `after` stop exactly there; the next read
        // then fails.
        count = std::min(count, static_cast<size_t>(failing->after - at));
    }
    return __real_read(fd, buffer, count);
}
