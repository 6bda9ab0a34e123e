#pragma once
// The USB transfer beneath register access: the vendor requests, their 64-byte data stage
// UsbBuffer and the connected board's BoardHandle. For link/ and test support only; windows
// reach the board through USB_Utils.h.

#include <array>
#include <cstdint>

namespace tessel {

inline constexpr std::uint8_t REQUEST_REGISTER_ACCESS = 0xDD;
inline constexpr std::uint8_t REQUEST_EEPROM_READ = 0xE2;
inline constexpr std::uint8_t REQUEST_EEPROM_WRITE = 0xE5;

// Direction of a vendor request's data stage.
inline constexpr std::uint8_t kHostToDevice = 0;
inline constexpr std::uint8_t kDeviceToHost = 1;

// The data stage of every vendor request of the program; never cleared between requests.
extern std::array<std::uint8_t, 64> UsbBuffer;
// The connected board, set once by the bring-up.
extern std::int32_t BoardHandle;

// One vendor request on BoardHandle with UsbBuffer as its 64-byte data stage. A failed
// transfer shows "USB communication failed" and ends the program.
void VendorRequest(std::uint8_t request, std::int32_t value, std::uint16_t index,
                   std::uint8_t direction);

}  // namespace tessel
