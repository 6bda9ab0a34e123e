#pragma once
// The layouts of BUTTON_REGISTER and SLIDER_REGISTER, which DemoRecord, JoyPadRecord and the
// slider record of variant 1 carry as they are.

#include <cstdint>

namespace simboard {

// BUTTON_REGISTER: the five buttons, then the go commands of Down, Up, Left and Right in the
// same order.
enum ButtonBits : std::uint16_t {
    DOWN_BUTTON = 1u << 0,
    UP_BUTTON = 1u << 1,
    LEFT_BUTTON = 1u << 2,
    RIGHT_BUTTON = 1u << 3,
    CENTRE_BUTTON = 1u << 4,
    GO_DOWN_COMMAND = 1u << 5,
    GO_UP_COMMAND = 1u << 6,
    GO_LEFT_COMMAND = 1u << 7,
    GO_RIGHT_COMMAND = 1u << 8,
};

// SLIDER_REGISTER: the position 0-255 in bits 7-0 (0 at the top of the slider), then flags.
enum SliderBits : std::uint16_t {
    ABSOLUTE_POSITION = 0x00FF,
    TWO_FINGERS_TOUCHING = 1u << 10,
    LARGE_FINGER_ACROSS = 1u << 11,
    SLIDER_GO_DOWN_COMMAND = 1u << 12,
    SLIDER_GO_UP_COMMAND = 1u << 13,
    SLIDER_TAP = 1u << 14,
    SLIDER_ACTIVATION = 1u << 15,
};

}  // namespace simboard
