#pragma once
// The board's USB library, bound at its first use from
// <program folder>/usb-drivers/libOVR_CYUSB_USB4.so. Its four C functions are declared here as
// the program sees them; nothing of the library's own headers is included.

#include <cstdint>
#include <string>

namespace tessel::platform {

struct UsbFunctions {
    // Result > 0: failure; otherwise boardList[0] names the board to connect.
    using SearchForBoardsFn = std::int16_t (*)(std::int32_t vendorId, std::int32_t productId,
                                               std::int32_t* boardCount, std::uint8_t* boardList);
    // Result > 0: failure; otherwise *handle is the handle of every later request.
    using ConnectFn = std::int16_t (*)(std::int32_t vendorId, std::int32_t productId,
                                       std::uint8_t board, std::int32_t* handle);
    // Result < 0: failure. path is a NUL-terminated file path.
    using DownloadFirmwareFn = std::int16_t (*)(std::int32_t handle, const std::uint8_t* path);
    // Result 0: success. direction 0 sends length bytes from buffer, 1 fills them.
    using VendorRequestFn = std::int16_t (*)(std::int32_t handle, std::uint8_t request,
                                             std::int32_t value, std::uint16_t index,
                                             std::uint8_t direction, std::int32_t length,
                                             std::uint8_t* buffer);

    SearchForBoardsFn Search_For_Boards = nullptr;
    ConnectFn Connect = nullptr;
    DownloadFirmwareFn Download_Firmware = nullptr;
    VendorRequestFn Vendor_Request = nullptr;
};

namespace UsbLibrary {

inline constexpr const char* kSubfolder = "usb-drivers";
inline constexpr const char* kFileName = "libOVR_CYUSB_USB4.so";

// The bound functions, loading the library on the first call. Null when the library cannot
// be loaded or lacks one of the functions; LoadError() then says why.
const UsbFunctions* Functions();
const std::string& LoadError();

// A further symbol of the loaded library (the simulated board's control surface); null when
// the library is not loaded or does not export it.
void* Symbol(const char* name);

// Where the library is loaded from: the program folder's copy unless a test chose another.
std::string LibraryPath();

// Tests: use this table instead of loading anything.
void UseFunctions(const UsbFunctions& functions);
// Tests: load from this path at the next call (an empty path restores the default).
void UseLibraryPath(const std::string& path);
// Forgets the binding, so the next call binds afresh. A loaded library stays mapped: the
// simulated board may still run code of its own.
void Forget();

}  // namespace UsbLibrary

}  // namespace tessel::platform
