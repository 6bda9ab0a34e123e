#pragma once
// The registers that the board firmware keeps (BoardSpace) and the words it takes in
// MODE_SELECT.

#include "ChipRegisters.h"

namespace tessel::board {

inline constexpr int FIRMWARE_REVISION = 1;
inline constexpr Field FIRMWARE_MINOR{0, 4};
inline constexpr Field FIRMWARE_MAJOR{4, 4};
inline constexpr int BUTTON_REGISTER = 2;
inline constexpr int SLIDER_REGISTER = 3;
inline constexpr int SCROLL_SETTING = 4;
inline constexpr int BOARD_TYPE = 6;

inline constexpr int BOARD_CONTROL = 7;
inline constexpr Field RESET_REGISTERS{0, 1};
inline constexpr Field THRESHOLD_MODE{1, 1};
inline constexpr Field ACCELERATION_ENABLE{2, 1};
inline constexpr Field AUTOSCROLL_ENABLE{3, 1};

// 0xFFFF: no interface; 0: SPI; otherwise I2C with the two address pins in bits 1-0.
inline constexpr int SERIAL_INTERFACE = 8;
inline constexpr std::int32_t kNoSerialInterface = 0xFFFF;
inline constexpr Field I2C_ADDRESS_PINS{0, 2};

inline constexpr int ITEM_RESOLUTION = 9;
inline constexpr int MODE_SELECT = 10;

// Record word k of the captured record is board register 11 + k.
inline constexpr int RESULT_WINDOW = 11;
inline constexpr int RESULT_WINDOW_LAST = 49;

inline constexpr int NUMBER_OF_POSITIONS = 60;
inline constexpr int WEIGHT_FACTOR = 61;
inline constexpr int DISPLACEMENT_FACTOR = 62;
inline constexpr int DISPLACEMENT_OFFSET = 63;
inline constexpr int POSITION_RATIO = 64;

// Mode words of MODE_SELECT, taken by ModeHandshake.
inline constexpr int MODE_CDC_CONVERTER = 0x0F00;
inline constexpr int MODE_DEMO = 0x0D00;
inline constexpr int MODE_SLIDER = 0x0B00;
inline constexpr int MODE_JOYPAD = 0x0A00;

// A stage selection of MODE_SELECT: bit s for stage s; COMPACT_RECORD asks for the 9-word
// record in place of the 39-word one.
constexpr int STAGE_SELECT(int stage) {
    return 1 << stage;
}
inline constexpr int COMPACT_RECORD = 0x8000;

// Known firmware variants in BOARD_TYPE.
inline constexpr int kBoardType1 = 1;
inline constexpr int kBoardType58 = 58;
inline constexpr int kBoardType70 = 70;

}  // namespace tessel::board
