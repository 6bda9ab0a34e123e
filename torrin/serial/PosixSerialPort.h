#pragma once
// The downloader's serial port on a real device or a pseudo-terminal, over POSIX termios.

#include <filesystem>
#include <iostream>
#include <map>

#include "LineTime.h"
#include "SerialPort.h"

namespace torrin {

// The serial port over POSIX termios: raw 8N1 without flow control at any rate, held with a lock
// that the system drops when the program ends, however it ends. Port N (1 to 4) is the device that
// the link "ComN" in the ports folder points to, or /dev/ttyS<N-1> when there is no such link. A
// read's time-out counts from when the frame written before it had wholly left the line; a line
// that hung up (an adapter unplugged) fails a read at once. A port that cannot be opened is told
// on `errors` with its device and the cause.
class PosixSerialPort : public SerialPort {
public:
    explicit PosixSerialPort(std::filesystem::path portsFolder, std::ostream& errors = std::cerr);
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
        LineClock::time_point frameLeft;  // when the frame written last had left the line
    };

    OpenLine* Find(std::int32_t handle);
    void TellOpenFailure(std::int16_t portNumber, const std::string& cause) const;

    std::filesystem::path portsFolder_;
    std::ostream& errors_;
    std::map<std::int32_t, OpenLine> open_;
    std::int32_t lastHandle_ = 0;
};

}  // namespace torrin
