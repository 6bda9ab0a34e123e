/*
 * Plays a serial line to a VantorPart inside the process. Write records the frame, waits out its
 * wire time and queues the reply as bytes stamped with their arrival times. Read takes the bytes
 * that arrive by its deadline. Each Write discards reply bytes left unread, and delayed replies
 * wait in late_ until a read has given up.
 */
#include "SimulatedSerialPort.h"

#include <algorithm>
#include <thread>

namespace torrin::sim {

std::int32_t SimulatedSerialPort::Open(std::int32_t baudrate, std::int16_t portNumber) {
    // Fails with 0; handles count from 1, so 0 never names an opening.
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
    // A stale handle leaves the current opening open.
    if (handle == handle_) open_ = false;
}

std::int16_t SimulatedSerialPort::Read(std::int32_t handle, std::uint8_t* buffer,
                                       std::int32_t count, std::int32_t timeout) {
    if (!open_ || handle != handle_ || count < 0) return 0;
    if (count == 0) return 1;
    const auto deadline = ReadDeadline(frameLeft_, timeout, count, baudrate_);
    const auto wanted = static_cast<std::size_t>(count);
    // Complete only if the count-th byte arrives by the deadline; if it does not, the bytes that
    // did arrive are still taken, but 0 is returned.
    const bool complete = input_.size() >= wanted && input_[wanted - 1].at <= deadline;
    WaitUntil(complete ? input_[wanted - 1].at : deadline);
    std::size_t taken = 0;
    while (taken < wanted && !input_.empty() && input_.front().at <= deadline) {
        buffer[taken++] = input_.front().byte;
        input_.pop_front();
    }
    // A late reply arrives just after the read gave up.
    for (const auto byte : late_) input_.push_back({byte, LineClock::now()});
    late_.clear();
    return complete ? 1 : 0;
}

void SimulatedSerialPort::Write(std::int32_t handle, const std::uint8_t* bytes,
                                std::int32_t count) {
    if (!open_ || handle != handle_) return;
    input_.clear();
    const std::vector<std::uint8_t> frame(bytes, bytes + count);
    written_.push_back(frame);
    frameLeft_ = LineClock::now() + OnTheWire(count);
    WaitUntil(frameLeft_);
    if (portNumber_ != connectedPort_) return;
    // The part hears the frame's last byte as it leaves the line and answers at once.
    auto arrival = frameLeft_;
    // The part is given the opening's rate, so a part whose rate no longer matches within
    // tolerance takes the frame as noise.
    for (const auto& reply : part_.Receive(frame, baudrate_)) {
        if (reply.delay.count() > 0) {
            late_.insert(late_.end(), reply.bytes.begin(), reply.bytes.end());
            continue;
        }
        // Bytes follow one another one byte's wire time apart, the first arriving one byte after
        // the frame left.
        for (const auto byte : reply.bytes) input_.push_back({byte, arrival += OnTheWire(1)});
    }
}

std::chrono::nanoseconds SimulatedSerialPort::OnTheWire(std::int64_t bytes) const {
    return pace_ == LinePace::LineRate ? WireTime(bytes, baudrate_) : std::chrono::nanoseconds(0);
}

void SimulatedSerialPort::WaitUntil(LineClock::time_point moment) const {
    if (pace_ == LinePace::LineRate) std::this_thread::sleep_until(moment);
}

}  // namespace torrin::sim
