#pragma once
// The four C functions of the board's USB library. Tessel binds them at run time (dlopen),
// so this header is only the contract between the library and its tests.
// Every function returns a 16-bit signed result; callers test only its sign.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Fills boardList (128 bytes, zeroed by the caller) with the boards found; boardList[0]
// names the board to connect. Result > 0: failure.
int16_t Search_For_Boards(int32_t vendorId, int32_t productId, int32_t* boardCount,
                          uint8_t* boardList);

// Connects the board named by the first byte of the board list. Result > 0: failure;
// otherwise *handle holds the handle of every later request.
int16_t Connect(int32_t vendorId, int32_t productId, uint8_t board, int32_t* handle);

// Downloads the Intel HEX image whose path is the NUL-terminated string at path.
// Result < 0: failure.
int16_t Download_Firmware(int32_t handle, const uint8_t* path);

// One vendor request with a data stage of length bytes at buffer: direction 0 sends it,
// direction 1 fills it with the reply. Result 0: success; anything else failed.
int16_t Vendor_Request(int32_t handle, uint8_t request, int32_t value, uint16_t index,
                       uint8_t direction, int32_t length, uint8_t* buffer);

#ifdef __cplusplus
}
#endif
