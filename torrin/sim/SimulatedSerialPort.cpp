#include "SimulatedSerialPort.h"

#include <algorithm>

namespace torrin::sim {

std::int32_t SimulatedSerialPort::Open(std::int32_t baudrate, std::int16_t portNumber) {
    if (open_ || baudrate <= 0 || portNumber < 1 || portNumber > 4 || busy_.contains(portNumber)) {
        return 0;
    }
    open_ = true;
    baudrate_ = baudrate;
    portNumber_ = portNumber;
    handle_ += 1;
    openedRates_.push_back(baudrate);
    input_.clear();
    late_.clear();
    return handle_;
}

void SimulatedSerialPort::Close(std::int32_t handle) {
    if (handle == handle_) open_ = false;
}

std::int16_t SimulatedSerialPort::Read(std::int32_t handle, std::uint8_t* buffer,
                                       std::int32_t count, std::int32_t) {
    if (!open_ || handle != handle_) return 0;
    const auto available = std::min<std::size_t>(input_.size(), static_cast<std::size_t>(count));
    std::copy_n(input_.begin(), available, buffer);
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(available));
    const bool complete = available == static_cast<std::size_t>(count);
    // A late reply arrives just after the read gave up.
    input_.insert(input_.end(), late_.begin(), late_.end());
    late_.clear();
    return complete ? 1 : 0;
}

void SimulatedSerialPort::Write(std::int32_t handle, const std::uint8_t* bytes,
                                std::int32_t count) {
    if (!open_ || handle != handle_) return;
    input_.clear();
    const std::vector<std::uint8_t> frame(bytes, bytes + count);
    written_.push_back(frame);
    if (portNumber_ != connectedPort_) return;
    for (const auto& reply : part_.Receive(frame, baudrate_)) {
        auto& target = reply.late ? late_ : input_;
        target.insert(target.end(), reply.bytes.begin(), reply.bytes.end());
    }
}

}  // namespace torrin::sim
