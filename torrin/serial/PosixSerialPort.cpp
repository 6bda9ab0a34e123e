#include "PosixSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "LineSpeed.h"

namespace torrin {

namespace {

using Clock = LineClock;

// Time to hand a frame to the driver beyond the frame's own time on the wire.
constexpr auto kWriteTimeout = std::chrono::seconds(2);
// A line that never falls quiet (a running user program that keeps sending) is given up on after
// this long, and the frame goes out anyway.
constexpr auto kLongestResync = std::chrono::seconds(2);

bool MakeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return false;
    cfmakeraw(&settings);
    settings.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD | CS8;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// The device may be open in another program (flock) or held exclusively (TIOCEXCL).
int OpenExclusive(const std::filesystem::path& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Release(int fd) {
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    ::close(fd);
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd request{fd, events, 0};
    return poll(&request, 1, static_cast<int>(left.count())) > 0;
}

// Throws away whatever arrives until the line has been quiet for `quiet`.
void WaitForQuietLine(int fd, std::chrono::nanoseconds quiet) {
    const auto giveUp = Clock::now() + kLongestResync;
    auto quietUntil = Clock::now() + quiet;
    std::uint8_t discarded[256];
    while (WaitFor(fd, POLLIN, std::min(quietUntil, giveUp))) {
        const auto n = ::read(fd, discarded, sizeof discarded);
        if (n > 0) {
            quietUntil = Clock::now() + quiet;
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
    }
    tcflush(fd, TCIFLUSH);
}

}  // namespace

PosixSerialPort::PosixSerialPort(std::filesystem::path portsFolder)
    : portsFolder_(std::move(portsFolder)) {}

PosixSerialPort::~PosixSerialPort() {
    for (const auto& [handle, line] : open_) Release(line.fd);
}

std::filesystem::path PosixSerialPort::DevicePath(std::int16_t portNumber) const {
    const auto link = portsFolder_ / ("Com" + std::to_string(portNumber));
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(link, ignored))) return link;
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

std::int32_t PosixSerialPort::Open(std::int32_t baudrate, std::int16_t portNumber) {
    if (baudrate <= 0 || portNumber < 1 || portNumber > 4) return 0;
    const int fd = OpenExclusive(DevicePath(portNumber));
    if (fd < 0) return 0;
    if (!MakeRaw(fd) || !SetLineSpeed(fd, baudrate)) {
        Release(fd);
        return 0;
    }
    tcflush(fd, TCIOFLUSH);
    const auto unsettled = unsettledPorts_.find(portNumber);
    const std::int32_t unsettledReply = unsettled == unsettledPorts_.end() ? 0 : unsettled->second;
    open_[++lastHandle_] = {fd, baudrate, portNumber, {}, unsettledReply};
    return lastHandle_;
}

void PosixSerialPort::Close(std::int32_t handle) {
    const auto found = open_.find(handle);
    if (found == open_.end()) return;
    const auto& line = found->second;
    if (line.unsettledReply > 0) {
        unsettledPorts_[line.portNumber] = line.unsettledReply;
    } else {
        unsettledPorts_.erase(line.portNumber);
    }
    Release(line.fd);
    open_.erase(found);
}

std::int16_t PosixSerialPort::Read(std::int32_t handle, std::uint8_t* buffer, std::int32_t count,
                                   std::int32_t timeout) {
    auto* line = Find(handle);
    if (!line) return 0;
    const auto deadline = ReadDeadline(line->frameLeft, timeout, count, line->baudrate);
    std::int32_t got = 0;
    while (got < count) {
        const auto n = ::read(line->fd, buffer + got, static_cast<std::size_t>(count - got));
        if (n > 0) {
            got += static_cast<std::int32_t>(n);
        } else if ((n < 0 && errno != EAGAIN && errno != EINTR) ||
                   !WaitFor(line->fd, POLLIN, deadline)) {
            line->unsettledReply = count;
            return 0;
        }
    }
    line->unsettledReply = 0;
    return 1;
}

void PosixSerialPort::Write(std::int32_t handle, const std::uint8_t* bytes, std::int32_t count) {
    auto* line = Find(handle);
    if (!line) return;
    // The reply that failed may still be on its way; the next frame is answered only by bytes
    // that arrive after it went out.
    if (line->unsettledReply > 0) {
        WaitForQuietLine(line->fd, ResyncQuietSpan(line->unsettledReply, line->baudrate));
        line->unsettledReply = 0;
    }
    tcflush(line->fd, TCIFLUSH);
    const auto start = Clock::now();
    const auto onTheWire = WireTime(count, line->baudrate);
    const auto deadline = start + onTheWire + kWriteTimeout;
    std::int32_t sent = 0;
    while (sent < count) {
        const auto n = ::write(line->fd, bytes + sent, static_cast<std::size_t>(count - sent));
        if (n > 0) {
            sent += static_cast<std::int32_t>(n);
        } else if ((n < 0 && errno != EAGAIN && errno != EINTR) ||
                   !WaitFor(line->fd, POLLOUT, deadline)) {
            break;
        }
    }
    tcdrain(line->fd);
    // A line that buffers beyond the driver (a USB adapter, a pseudo-terminal) reports a frame
    // sent before it is; the frame cannot have left before its own time on the wire.
    line->frameLeft = std::max(Clock::now(), start + onTheWire);
}

PosixSerialPort::OpenLine* PosixSerialPort::Find(std::int32_t handle) {
    const auto found = open_.find(handle);
    return found == open_.end() ? nullptr : &found->second;
}

}  // namespace torrin
