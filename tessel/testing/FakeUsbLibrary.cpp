/*
 * Stands in for the USB library's four C entry points: each static function reaches the live fake
 * through a file-level pointer that the constructor sets and the destructor clears, so a fake
 * constructed later takes over the calls. A vendor request is recorded with its whole 64-byte data
 * stage before it is answered. A read then gets the next queued packet, else the responder's
 * answer, else an empty reply that echoes the address.
 */
#include "FakeUsbLibrary.h"

#include <algorithm>
#include <cstring>

#include "UsbLibrary.h"

namespace tessel::testing {

namespace {

// The library's functions are plain C functions: they reach the fake through this.
FakeUsbLibrary* active = nullptr;

}  // namespace

FakeUsbLibrary::FakeUsbLibrary() {
    active = this;
    platform::UsbLibrary::UseFunctions({&search, &connect, &download, &vendorRequest});
}

FakeUsbLibrary::~FakeUsbLibrary() {
    platform::UsbLibrary::Forget();
    active = nullptr;
}

UsbPacket FakeUsbLibrary::RegisterReply(int address, int offset, int status,
                                        const std::vector<int>& words) {
    UsbPacket packet{};
    packet[0] = static_cast<std::uint8_t>(address & 0xFF);
    // Byte 1 holds the offset in its upper six bits and address bits 8 and 9 in its low two;
    // address 0x2A5 at offset 3 gives bytes 0xA5 and 0x0E.
    packet[1] = static_cast<std::uint8_t>((offset << 2) | ((address >> 8) & 0x03));
    packet[2] = static_cast<std::uint8_t>(status);
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::size_t at = static_cast<std::size_t>(offset) + 2 * k;
        // A word that would not fit whole in 64 bytes is dropped with all after it, so offset 3
        // carries at most 30 words.
        if (at + 1 >= packet.size()) break;
        packet[at] = static_cast<std::uint8_t>((words[k] >> 8) & 0xFF);
        packet[at + 1] = static_cast<std::uint8_t>(words[k] & 0xFF);
    }
    return packet;
}

std::int16_t FakeUsbLibrary::search(std::int32_t, std::int32_t, std::int32_t* boardCount,
                                    std::uint8_t* boardList) {
    *boardCount = 1;
    boardList[0] = 1;
    return active->searchResult;
}

std::int16_t FakeUsbLibrary::connect(std::int32_t, std::int32_t, std::uint8_t,
                                     std::int32_t* handle) {
    *handle = active->handle;
    return active->connectResult;
}

std::int16_t FakeUsbLibrary::download(std::int32_t, const std::uint8_t* path) {
    active->downloads.emplace_back(reinterpret_cast<const char*>(path));
    return active->downloadResult;
}

std::int16_t FakeUsbLibrary::vendorRequest(std::int32_t handle, std::uint8_t request,
                                           std::int32_t value, std::uint16_t index,
                                           std::uint8_t direction, std::int32_t length,
                                           std::uint8_t* buffer) {
    FakeUsbLibrary& fake = *active;
    UsbRequest recorded{handle, request, value, index, direction, length, {}};
    std::memcpy(recorded.sent.data(), buffer, recorded.sent.size());
    fake.requests_.push_back(recorded);
    // The request is logged before this check, so a failed one still shows in Requests(); failAt_
    // of -1 matches no request.
    if (static_cast<int>(fake.requests_.size()) - 1 == fake.failAt_) return -1;
    // Only reads get their buffer overwritten; a write's data stays as the program sent it.
    if (direction == 1) {
        const UsbPacket answer = fake.reply(recorded);
        std::memcpy(buffer, answer.data(), answer.size());
    }
    return 0;
}

UsbPacket FakeUsbLibrary::reply(const UsbRequest& request) {
    if (!replies_.empty()) {
        const UsbPacket next = replies_.front();
        replies_.pop_front();
        return next;
    }
    if (responder_) return responder_(request);
    // Offset 3 places the words right after the status byte at index 2.
    return RegisterReply(request.value & 0x3FF, 3, 0, {});
}

}  // namespace tessel::testing
