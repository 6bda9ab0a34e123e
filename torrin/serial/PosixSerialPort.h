#pragma once
// The downloader's serial port on a real device or a pseudo-terminal, over POSIX termios.

#include <filesystem>
#include <map>

#include "LineTime.h"
#include "SerialPort.h"

namespace torrin {

// The serial port over POSIX termios: raw 8N1 without flow control at any rate, opened
// exclusively. Port N (1 to 4) is the device that the link "ComN" in the ports folder points to,
// or /dev/ttyS<N-1> when there is no such link. A read's time-out counts from when the frame
// written before it had wholly left the line. After a read that failed, the next write first
// waits for the line to fall quiet and discards what came, even when the port was closed and
// opened again in between.
class PosixSerialPort : public SerialPort {
public:
    explicit PosixSerialPort(std::filesystem::path portsFolder);
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    std::filesystem::path DevicePath(std::int16_t portNumber) const;

    std::int32_t Open(std::int32_t baudrate, std::int16_t portNumber) override;
    void Close(std::int32_t handle) override;
    std::int16_t Read(std::int32_t handle, std::uint8_t* buffer, std::int32_t count,
                      std::int32_t timeout) override;
    void Write(std::int32_t handle, const std::uint8_t* bytes, std::int32_t count) override;

private:
    struct OpenLine {
        int fd = -1;
        std::int32_t baudrate = 0;
        std::int16_t portNumber = 0;
        LineClock::time_point frameLeft;  // when the frame written last had left the line
        std::int32_t unsettledReply = 0;  // length of a reply that failed to arrive whole, or 0
    };

    OpenLine* Find(std::int32_t handle);

    std::filesystem::path portsFolder_;
    std::map<std::int32_t, OpenLine> open_;
    // Ports closed while a reply was unsettled, with that reply's length.
    std::map<std::int16_t, std::int32_t> unsettledPorts_;
    std::int32_t lastHandle_ = 0;
};

}  // namespace torrin
