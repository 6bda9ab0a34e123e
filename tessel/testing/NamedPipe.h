#pragma once
// A named pipe, for tests that a save or a load refuses it without waiting for its other end.
// Should the code under test open the pipe and wait all the same, a watchdog opens the other
// end after a few seconds, so that the test ends by itself and says that the code waited.
// While the pipe lives, SIGPIPE is ignored: a write after the watchdog let go fails instead of
// ending the test.

#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>

namespace tessel::testing {

class NamedPipe {
public:
    explicit NamedPipe(std::filesystem::path path);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Empty when the pipe was made; else why not, for the test to skip with.
    const std::string& Failure() const { return failure_; }
    // True once the watchdog had to open the other end for the code under test.
    bool Waited() const;

private:
    void Watch();

    std::filesystem::path path_;
    std::string failure_;
    void (*previousSigpipe_)(int) = SIG_DFL;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    bool ending_ = false;
    bool waited_ = false;
    std::thread watchdog_;
};

}  // namespace tessel::testing
