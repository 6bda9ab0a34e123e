#include "NamedPipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tessel::testing {

namespace {

// A refusal takes microseconds; a machine under load still answers well within this.
constexpr auto kPatience = std::chrono::seconds(5);
// Long enough for a writer let go to put a small file into the pipe before its reader leaves.
constexpr auto kOpenAfterRelease = std::chrono::milliseconds(300);

}  // namespace

NamedPipe::NamedPipe(std::filesystem::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0666) != 0) {
        failure_ = "cannot make a named pipe: " + std::string(std::strerror(errno));
        return;
    }
    previousSigpipe_ = std::signal(SIGPIPE, SIG_IGN);
    watchdog_ = std::thread([this] { Watch(); });
}

NamedPipe::~NamedPipe() {
    if (!watchdog_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    done_.notify_all();
    watchdog_.join();
    std::signal(SIGPIPE, previousSigpipe_);
}

bool NamedPipe::Waited() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return waited_;
}

// Opening both ends at once never blocks, and lets go a reader or a writer that waits in its
// open; closing it again gives a reader the end of the file.
void NamedPipe::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (done_.wait_for(lock, kPatience, [this] { return ending_; })) return;
    waited_ = true;
    lock.unlock();
    const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    std::this_thread::sleep_for(kOpenAfterRelease);
    if (fd >= 0) ::close(fd);
}

}  // namespace tessel::testing
