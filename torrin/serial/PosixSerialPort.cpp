#include "PosixSerialPort.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "LineSpeed.h"

namespace torrin {

namespace {

using Clock = LineClock;

// Time to hand a frame to the driver beyond the frame's own time on the wire.
constexpr auto kWriteTimeout = std::chrono::seconds(2);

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

// Why a device could not be opened, for the line on standard error.
std::string Cause(int error, const std::filesystem::path& device) {
    std::string cause = std::strerror(error);
    struct stat status {};
    constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
    if (error == EACCES && ::stat(device.c_str(), &status) == 0) {
        const group* owner = ::getgrgid(status.st_gid);
        const std::string name = owner ? owner->gr_name : std::to_string(status.st_gid);
        cause += (status.st_mode & kGroupReadWrite) == kGroupReadWrite
                     ? " (the device belongs to group " + name + ", whose members may open it)"
                     : std::string(" (only the device's owner may open it)");
    } else if (error == EBUSY) {
        cause +=
            " (the line is in exclusive mode, set by another program: one that has it open,"
            " or one that closed it while the line stayed open elsewhere)";
    } else if (error == EWOULDBLOCK) {
        cause = "another program holds it locked";
    } else if (error == ENOTTY) {
        cause = "not a serial line (" + cause + ")";
    }
    return cause;
}

// Holds the device with a lock (flock), which the system drops with the process however it ends.
// The line is not put in exclusive mode (TIOCEXCL): that mode outlives a Torrin that was killed
// for as long as another program keeps the line open (the simulated part does), and would refuse
// every later Torrin. A line that another program locked is refused, and one it put in exclusive
// mode too, except to root, whom the kernel lets through that mode.
// Sets errno for the cause when it fails.
int OpenLocked(const std::filesystem::path& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// False at the deadline, and at once when the line hung up (an adapter unplugged).
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd request{fd, events, 0};
    if (poll(&request, 1, static_cast<int>(left.count())) <= 0) return false;
    return (request.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

}  // namespace

PosixSerialPort::PosixSerialPort(std::filesystem::path portsFolder, std::ostream& errors)
    : portsFolder_(std::move(portsFolder)), errors_(errors) {}

PosixSerialPort::~PosixSerialPort() {
    for (const auto& [handle, line] : open_) ::close(line.fd);
}

std::filesystem::path PosixSerialPort::DevicePath(std::int16_t portNumber) const {
    const auto link = portsFolder_ / ("Com" + std::to_string(portNumber));
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(link, ignored))) return link;
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

std::int32_t PosixSerialPort::Open(std::int32_t baudrate, std::int16_t portNumber) {
    if (portNumber < 1 || portNumber > 4) {
        TellOpenFailure(portNumber, "there are ports 1 to 4 only");
        return 0;
    }
    if (baudrate <= 0) {
        TellOpenFailure(portNumber, std::to_string(baudrate) + " baud is not a rate");
        return 0;
    }
    const auto device = DevicePath(portNumber);
    const int fd = OpenLocked(device);
    if (fd < 0) {
        TellOpenFailure(portNumber, Cause(errno, device));
        return 0;
    }
    if (!MakeRaw(fd)) {
        TellOpenFailure(portNumber, Cause(errno, device));
        ::close(fd);
        return 0;
    }
    if (!SetLineSpeed(fd, baudrate)) {
        TellOpenFailure(portNumber,
                        "the line takes no rate of " + std::to_string(baudrate) + " baud");
        ::close(fd);
        return 0;
    }
    tcflush(fd, TCIOFLUSH);
    open_[++lastHandle_] = {fd, baudrate, {}};
    return lastHandle_;
}

void PosixSerialPort::Close(std::int32_t handle) {
    const auto found = open_.find(handle);
    if (found == open_.end()) return;
    ::close(found->second.fd);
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
            return 0;
        }
    }
    return 1;
}

void PosixSerialPort::Write(std::int32_t handle, const std::uint8_t* bytes, std::int32_t count) {
    auto* line = Find(handle);
    if (!line) return;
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

void PosixSerialPort::TellOpenFailure(std::int16_t portNumber, const std::string& cause) const {
    errors_ << "Torrin: cannot open port " << portNumber;
    if (portNumber >= 1 && portNumber <= 4) {
        const auto device = DevicePath(portNumber);
        errors_ << ", " << device.string();
        std::error_code notALink;
        const auto target = std::filesystem::read_symlink(device, notALink);
        if (!notALink) errors_ << " -> " << target.string();
    }
    errors_ << ": " << cause << std::endl;
}

PosixSerialPort::OpenLine* PosixSerialPort::Find(std::int32_t handle) {
    const auto found = open_.find(handle);
    return found == open_.end() ? nullptr : &found->second;
}

}  // namespace torrin
