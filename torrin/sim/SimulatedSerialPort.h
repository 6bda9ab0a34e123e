#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "SerialPort.h"
#include "VantorPart.h"

namespace torrin::sim {

// An in-process line to a simulated part: what the host writes reaches the part at once, and a
// read gives up at once when the reply is not all there (no real waiting in tests).
class SimulatedSerialPort : public SerialPort {
public:
    explicit SimulatedSerialPort(VantorPart& part, std::int16_t connectedPort = 1)
        : part_(part), connectedPort_(connectedPort) {}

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
    VantorPart& part_;
    std::int16_t connectedPort_;
    std::set<std::int16_t> busy_;
    bool open_ = false;
    std::int32_t handle_ = 0;
    std::int32_t baudrate_ = 0;
    std::int16_t portNumber_ = 0;
    std::deque<std::uint8_t> input_;
    std::deque<std::uint8_t> late_;
    std::vector<std::int32_t> openedRates_;
    std::vector<std::vector<std::uint8_t>> written_;
};

}  // namespace torrin::sim
