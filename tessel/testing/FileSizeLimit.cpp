/*
 * Lowers the soft file-size limit to bytes, keeping the hard limit, with SIGXFSZ ignored while the
 * object lives; the destructor restores both.
 */
#include "FileSizeLimit.h"

namespace tessel::testing {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
}

}  // namespace tessel::testing
