/*
 * Serves a simulated part from the master side of a pseudo-terminal whose slave the host opens as
 * a serial port. A thread started by the constructor polls the master until the destructor raises
 * stop_. It hands each chunk read to the model under the mutex that WithPart also takes, and
 * writes each reply back after its delay. At the line-rate pace, hearing and answering both wait
 * for WireTime at the rate read from the slave.
 */
#include "PtyPart.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <stdexcept>

#include "LineSpeed.h"

namespace torrin::sim {

namespace {

// At the line's pace a reply reaches the host a receive FIFO's worth at a time, as from a UART,
// each piece once its last byte has crossed the line.
constexpr std::size_t kFifoBytes = 16;

// Partial writes are resumed; an error or a zero-byte write silently drops the rest.
void WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

PtyPart::PtyPart(PartModel model, LinePace pace) : part_(std::move(model)), pace_(pace) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    devicePath_ = ptsname(master_);
    slave_ = ::open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    tcgetattr(slave_, &settings);
    cfmakeraw(&settings);
    tcsetattr(slave_, TCSANOW, &settings);
    SetLineSpeed(slave_, 9600);
    server_ = std::thread([this] { Serve(); });
}

PtyPart::~PtyPart() {
    stop_ = true;
    server_.join();
    ::close(slave_);
    ::close(master_);
}

void PtyPart::Serve() {
    std::uint8_t bytes[512];
    while (!stop_) {
        pollfd request{master_, POLLIN, 0};
        // The 20 ms time-out lets the loop see stop_ even while the host sends nothing.
        if (poll(&request, 1, 20) <= 0 || (request.revents & POLLIN) == 0) continue;
        const auto n = ::read(master_, bytes, sizeof bytes);
        if (n > 0) Answer(bytes, static_cast<std::size_t>(n));
    }
}

void PtyPart::Answer(const std::uint8_t* bytes, std::size_t count) {
    // The rate the host sent at: it may reopen the line at another rate while the part waits.
    const auto baudrate = LineSpeed(slave_);
    if (pace_ == LinePace::LineRate) {
        // Chunks read back to back queue up: each is heard one wire time after the later of now
        // and the moment the line last fell free.
        lineFree_ = std::max(LineClock::now(), lineFree_) +
                    WireTime(static_cast<std::int64_t>(count), baudrate);
        std::this_thread::sleep_until(lineFree_);
    }
    std::vector<Reply> replies;
    {
        std::lock_guard lock(mutex_);
        replies = part_.Receive({bytes, count}, baudrate);
    }
    for (const auto& reply : replies) {
        std::this_thread::sleep_for(reply.delay);
        Send(reply.bytes, baudrate);
    }
}

void PtyPart::Send(const std::vector<std::uint8_t>& bytes, std::int32_t baudrate) const {
    if (pace_ == LinePace::Instant) {
        WriteAll(master_, bytes);
        return;
    }
    const auto start = LineClock::now();
    // A 25-byte reply goes out as 16 bytes at start + WireTime(16), then the other 9 at start +
    // WireTime(25).
    for (std::size_t sent = 0; sent < bytes.size();) {
        const auto end = std::min(sent + kFifoBytes, bytes.size());
        std::this_thread::sleep_until(start + WireTime(static_cast<std::int64_t>(end), baudrate));
        WriteAll(master_, std::span(bytes).subspan(sent, end - sent));
        sent = end;
    }
}

}  // namespace torrin::sim
