#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "VantorPart.h"

namespace torrin::sim {

// A simulated part on the far end of a pseudo-terminal pair: the host opens DevicePath() like a
// serial port. The part hears the host only at its own rate, which it reads from the line.
class PtyPart {
public:
    explicit PtyPart(PartModel model = {});
    ~PtyPart();
    PtyPart(const PtyPart&) = delete;
    PtyPart& operator=(const PtyPart&) = delete;

    const std::string& DevicePath() const { return devicePath_; }

    // Runs `use` on the part while the line leaves it alone.
    template <class Use>
    auto WithPart(Use use) {
        std::lock_guard lock(mutex_);
        return use(part_);
    }

private:
    void Serve();
    void Answer(const std::uint8_t* bytes, std::size_t count);

    std::mutex mutex_;
    VantorPart part_;
    int master_ = -1;
    int slave_ = -1;  // held open so the line lives on while the host closes and reopens it
    std::string devicePath_;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

}  // namespace torrin::sim
