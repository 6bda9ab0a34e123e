#pragma once
// A USB library in the test process: installed into UsbLibrary for the lifetime of the
// object, it records every vendor request byte for byte and answers reads from a script or a
// responder. The board search, connect and download answer with settable results.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tessel::testing {

using UsbPacket = std::array<std::uint8_t, 64>;

struct UsbRequest {
    std::int32_t handle;
    std::uint8_t request;
    std::int32_t value;
    std::uint16_t index;
    std::uint8_t direction;
    std::int32_t length;
    UsbPacket sent;  // the data stage as the program handed it over
};

class FakeUsbLibrary {
public:
    FakeUsbLibrary();
    ~FakeUsbLibrary();
    FakeUsbLibrary(const FakeUsbLibrary&) = delete;
    FakeUsbLibrary& operator=(const FakeUsbLibrary&) = delete;

    // A register read reply: the echo of address, the data offset, the status byte and the
    // words high byte first from the offset on.
    static UsbPacket RegisterReply(int address, int offset, int status,
                                   const std::vector<int>& words);

    // Read replies in order; once used up, the responder answers.
    void QueueReply(const UsbPacket& reply) { replies_.push_back(reply); }
    // Answers reads the script does not: by default a reply that echoes the requested address
    // with status 0 and zero words at offset 3.
    void SetResponder(std::function<UsbPacket(const UsbRequest&)> responder) {
        responder_ = std::move(responder);
    }
    // The request with this number (counting from 0) fails with result -1.
    void FailRequest(int number) { failAt_ = number; }

    const std::vector<UsbRequest>& Requests() const { return requests_; }

    std::int16_t searchResult = 0;
    std::int16_t connectResult = 0;
    std::int16_t downloadResult = 0;
    std::int32_t handle = 7;
    std::vector<std::string> downloads;  // paths handed to Download_Firmware

private:
    static std::int16_t search(std::int32_t, std::int32_t, std::int32_t*, std::uint8_t*);
    static std::int16_t connect(std::int32_t, std::int32_t, std::uint8_t, std::int32_t*);
    static std::int16_t download(std::int32_t, const std::uint8_t*);
    static std::int16_t vendorRequest(std::int32_t, std::uint8_t, std::int32_t, std::uint16_t,
                                      std::uint8_t, std::int32_t, std::uint8_t*);
    UsbPacket reply(const UsbRequest& request);

    std::vector<UsbRequest> requests_;
    std::deque<UsbPacket> replies_;
    std::function<UsbPacket(const UsbRequest&)> responder_;
    int failAt_ = -1;
};

}  // namespace tessel::testing
