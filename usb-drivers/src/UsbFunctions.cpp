// The four functions of the board's USB library, served by the simulated board.

#pragma GCC visibility push(default)
#include "OVR_CYUSB_USB4.h"
#pragma GCC visibility pop

#include "Board.h"

using simboard::Board;

extern "C" {

// Each of the four entry points holds Board::Lock() for the whole call, the same mutex the
// SimBoard_ control functions take. USB calls and test controls on the single Board::Instance()
// are therefore serialized, and the board's result code is returned unchanged.
int16_t Search_For_Boards(int32_t vendorId, int32_t productId, int32_t* boardCount,
                          uint8_t* boardList) {
    std::lock_guard lock(Board::Lock());
    return Board::Instance().SearchForBoards(vendorId, productId, boardCount, boardList);
}

int16_t Connect(int32_t vendorId, int32_t productId, uint8_t board, int32_t* handle) {
    std::lock_guard lock(Board::Lock());
    return Board::Instance().Connect(vendorId, productId, board, handle);
}

// The path goes to the board as given; any failure text stays readable through
// SimBoard_LastDownloadError.
int16_t Download_Firmware(int32_t handle, const uint8_t* path) {
    std::lock_guard lock(Board::Lock());
    return Board::Instance().DownloadFirmware(handle, path);
}

int16_t Vendor_Request(int32_t handle, uint8_t request, int32_t value, uint16_t index,
                       uint8_t direction, int32_t length, uint8_t* buffer) {
    std::lock_guard lock(Board::Lock());
    return Board::Instance().VendorRequest(handle, request, value, index, direction, length,
                                           buffer);
}

}  // extern "C"
