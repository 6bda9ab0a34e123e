#pragma once

// Time on a serial line: what a byte costs at a rate, and when a read of a reply gives up. Every
// SerialPort counts its read time-out the same way, so that a slow rate never fails a good part.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace torrin {

using LineClock = std::chrono::steady_clock;

// A byte on the line is ten bits: start bit, eight data bits, stop bit.
inline constexpr std::int64_t kBitsPerByte = 10;

// How long `bytes` take on a line at `baudrate`; nothing on a line without a rate.
inline std::chrono::nanoseconds WireTime(std::int64_t bytes, std::int32_t baudrate) {
    if (baudrate <= 0) return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(bytes * kBitsPerByte * 1'000'000'000 / baudrate);
}

// When a read of `count` bytes gives up: `timeout` milliseconds counted from `frameLeft`, the
// moment the frame written before the read had wholly left the line (or from now, when that is
// later), plus the reply's own time on the wire.
inline LineClock::time_point ReadDeadline(LineClock::time_point frameLeft, std::int32_t timeout,
                                          std::int32_t count, std::int32_t baudrate) {
    return std::max(LineClock::now(), frameLeft) + std::chrono::milliseconds(timeout) +
           WireTime(count, baudrate);
}

}  // namespace torrin
