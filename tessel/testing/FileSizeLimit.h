#pragma once
// Lets the files of the test process grow no further than a size while the object lives, as a
// full disk would: a write that passes it fails part way, with SIGXFSZ ignored so that the
// failure is a failed write and not the end of the process. Both are restored afterwards.

#include <sys/resource.h>

#include <csignal>

namespace tessel::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = SIG_DFL;
};

}  // namespace tessel::testing
