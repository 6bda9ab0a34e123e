#pragma once
// Read errors on demand, as a failing USB stick or network share gives them. The engine's test
// program is linked with --wrap=read, so every read() the engine makes passes here first: while
// a FailingReads lives, reads of its file fail with EIO from `after` bytes into the file on.

#include <sys/types.h>

#include <string>

namespace torrin::test {

class FailingReads {
public:
    FailingReads(const std::string& path, off_t after);
    ~FailingReads();
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // The reads that failed so far: a test sees that the error was met, not merely planned.
    int Failures() const;
};

}  // namespace torrin::test
