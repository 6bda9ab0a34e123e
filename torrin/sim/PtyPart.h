#pragma once
// A simulated part behind a pseudo-terminal, so that the real program and its port code can be run
// against it.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "LineTime.h"
#include "VantorPart.h"

namespace torrin::sim {

// A simulated part on the far end of a pseudo-terminal pair: the host opens DevicePath() like a
// serial port. The part hears the host only at its own rate, which it reads from the line. At the
// line's pace it hears a frame only once all its bytes would have crossed the line, and its reply
// reaches the host no faster than that rate allows.
class PtyPart {
public:
    explicit PtyPart(PartModel model = {}, LinePace pace = LinePace::Instant);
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
    void Send(const std::vector<std::uint8_t>& bytes, std::int32_t baudrate) const;

    std::mutex mutex_;
    VantorPart part_;
    LinePace pace_;
    LineClock::time_point lineFree_;  // when the host's bytes read so far have crossed the line
    int master_ = -1;
    int slave_ = -1;  // held open so the line lives on while the host closes and reopens it
    std::string devicePath_;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

}  // namespace torrin::sim
