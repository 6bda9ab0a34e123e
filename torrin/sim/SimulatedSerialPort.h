#pragma once
// A serial port wired in-process to a simulated part, for tests of the engine without a device.

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "LineTime.h"
#include "SerialPort.h"
#include "VantorPart.h"

namespace torrin::sim {

// An in-process line to a simulated part. At the instant pace what the host writes reaches the
// part at once, and a read gives up at once when the reply is not all there (no real waiting in
// tests). At the line's pace a write lasts the frame's time on the wire, the reply's bytes arrive
// one by one after it, and a read waits for them up to its time-out as a real port does. A late
// reply, however late the part was told to be, arrives just after the read gave up, where the
// exchanges' resynchronisation finds it.
class SimulatedSerialPort : public SerialPort {
public:
    explicit SimulatedSerialPort(VantorPart& part, std::int16_t connectedPort = 1,
                                 LinePace pace = LinePace::Instant)
        : part_(part), connectedPort_(connectedPort), pace_(pace) {}

    std::int32_t Open(std::int32_t baudrate, std::int16_t portNumber) override;
    void Close(std::int32_t handle) override;
    std::int16_t Read(std::int32_t handle, std::uint8_t* buffer, std::int32_t count,
                      std::int32_t timeout) override;
    void Write(std::int32_t handle, const std::uint8_t* bytes, std::int32_t count) override;

    // A port another program holds: opening it fails.
    void SetBusy(std::int16_t portNumber) { busy_.insert(portNumber); }

    bool IsOpen() const { return open_; }
    // The rate of every successful opening, in order.
    const std::vector<std::int32_t>& OpenedRates() const { return openedRates_; }
    const std::vector<std::vector<std::uint8_t>>& Written() const { return written_; }

private:
    struct Arriving {
        std::uint8_t byte;
        LineClock::time_point at;
    };

    std::chrono::nanoseconds OnTheWire(std::int64_t bytes) const;
    void WaitUntil(LineClock::time_point moment) const;

    VantorPart& part_;
    std::int16_t connectedPort_;
    LinePace pace_;
    std::set<std::int16_t> busy_;
    bool open_ = false;
    std::int32_t handle_ = 0;
    std::int32_t baudrate_ = 0;
    std::int16_t portNumber_ = 0;
    LineClock::time_point frameLeft_;
    std::deque<Arriving> input_;
    std::deque<std::uint8_t> late_;
    std::vector<std::int32_t> openedRates_;
    std::vector<std::vector<std::uint8_t>> written_;
};

}  // namespace torrin::sim
