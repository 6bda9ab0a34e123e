#pragma once
// The serial port as the downloader uses it: four operations, so that the engine runs over a real
// port and a simulated line alike.

#include <cstdint>

namespace torrin {

// The four operations the downloader needs of a serial port. Every exchange with the part is one
// Write followed by one Read into RxBuffer. The port keeps no memory of failed reads: keeping a
// late reply from answering a later frame is the exchanges' work (Link.h), through these four
// operations; Link.h says how far that goes.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens port 1 to 4 at the given rate; returns a handle, 0 when the port cannot be opened.
    virtual std::int32_t Open(std::int32_t baudrate, std::int16_t portNumber) = 0;
    virtual void Close(std::int32_t handle) = 0;
    // Returns 1 only when all `count` bytes arrived in time: within `timeout` milliseconds counted
    // from when the frame written last had wholly left the line, plus the bytes' own time on the
    // wire at the port's rate (ReadDeadline).
    virtual std::int16_t Read(std::int32_t handle, std::uint8_t* buffer, std::int32_t count,
                              std::int32_t timeout) = 0;
    // Sends the bytes in order and waits until the line has sent them. Input still waiting from an
    // earlier exchange is discarded first.
    virtual void Write(std::int32_t handle, const std::uint8_t* bytes, std::int32_t count) = 0;
};

}  // namespace torrin
