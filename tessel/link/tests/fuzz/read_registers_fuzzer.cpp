// ReadRegisters on any reply packet: the request names the address, count, space and index;
// the reply's status byte is always handed back; values are stored only from a reply that echoes
// the address and holds every word inside the packet, and then exactly the count of them, so a
// read that stores nothing leaves the caller's array as it was. A count above 28 ends the
// program with its message and sends nothing.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FakeUsbLibrary.h"
#include "FuzzCheck.h"
#include "TestServices.h"
#include "USB_Utils.h"
#include "UsbTransfer.h"

namespace {

using namespace tessel;
using tessel::testing::Require;

// What the fuzzer chooses besides the reply packet.
struct Call {
    int address;
    int count;
    RegisterSpace space;
    int requestIndex;
    std::size_t arraySize;
};

constexpr std::size_t kCallBytes = 6;
constexpr std::int32_t kUntouched = -7;

Call CallOf(const std::uint8_t* data) {
    const int count = data[2] % 32;  // up to 31: the count field holds five bits
    return {(data[0] << 8 | data[1]) & 0x3FF, count, data[3] & 1 ? ChipSpace : BoardSpace,
            data[4] << 8 | data[5], static_cast<std::size_t>(count) + data[3] % 8};
}

void RequireCountLimitEnd(const testing::TestServices& services,
                          const testing::FakeUsbLibrary& usb) {
    Require(services.end.Status().value_or(0) != 0, "a count above 28 ends the program");
    Require(usb.Requests().empty(), "a count above 28 sends nothing");
    const auto& shown = services.boxes.Shown();
    Require(shown.size() == 1 &&
                shown[0].text == "You cannot read more than 28 registers.\nProgram will end.",
            "a count above 28 shows its message");
}

void RequireRequest(const Call& call, const testing::FakeUsbLibrary& usb) {
    Require(usb.Requests().size() == 1, "one read is one request");
    const auto& request = usb.Requests()[0];
    Require(request.request == REQUEST_REGISTER_ACCESS && request.direction == kDeviceToHost &&
                request.length == 64,
            "a read is a device-to-host register access of 64 bytes");
    Require(request.value == call.address + (call.count << 10) + (call.space << 15),
            "the request value holds the address, the count and the space");
    Require(request.index == call.requestIndex, "the request index is the caller's");
}

// Whether the reply echoes the address and holds all of the count's words.
bool ReplyUsable(const Call& call, const testing::UsbPacket& reply) {
    const int echo = (reply[1] & 0x03) << 8 | reply[0];
    const int offset = reply[1] >> 2;
    return echo == call.address && offset + 2 * call.count <= 64;
}

void RequireStored(const Call& call, const testing::UsbPacket& reply,
                   const std::vector<std::int32_t>& values) {
    const int offset = reply[1] >> 2;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const auto at = static_cast<std::size_t>(offset) + 2 * k;
        const std::int32_t expected =
            k < static_cast<std::size_t>(call.count) ? reply[at] << 8 | reply[at + 1] : kUntouched;
        Require(values[k] == expected, "a read stores its count of words and nothing more");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    testing::UsbPacket reply{};
    if (size != kCallBytes + reply.size()) return 0;
    const Call call = CallOf(data);
    std::memcpy(reply.data(), data + kCallBytes, reply.size());

    testing::TestServices services;
    testing::FakeUsbLibrary usb;
    usb.QueueReply(reply);
    std::vector<std::int32_t> values(call.arraySize, kUntouched);
    std::int16_t replyStatus = -1;
    bool stored = false;
    try {
        stored = ReadRegisters(call.address, call.count, call.space, call.requestIndex, replyStatus,
                               values);
    } catch (const testing::ProgramEnded&) {
        RequireCountLimitEnd(services, usb);
        return 0;
    }
    Require(call.count <= kMaxReadCount, "a count above 28 never reads");
    if (call.count < 1) {
        Require(!stored && usb.Requests().empty(), "a read of no register sends nothing");
    } else {
        RequireRequest(call, usb);
        Require(replyStatus == reply[2], "the status byte of every reply is handed back");
        Require(stored == ReplyUsable(call, reply),
                "values are stored exactly from a reply that echoes the address and holds them");
    }
    if (stored) {
        RequireStored(call, reply, values);
    } else {
        Require(std::all_of(values.begin(), values.end(), [](auto v) { return v == kUntouched; }),
                "a read that stores nothing leaves the caller's array untouched");
    }
    return 0;
}
