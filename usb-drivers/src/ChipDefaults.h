#pragma once
// The simulated chip's initial register values and its sensors. Power-up, SW_RESET and the
// firmware's RESET_REGISTERS all load the same set: a working setup of the board's slider and
// buttons, so that the board converts sensibly before anything is configured.

#include <array>
#include <cstdint>

#include "ChipRegisters.h"

namespace simboard::chip {

// Result counts per unit of capacitance on an input; one AFE offset step (0.32 pF) is worth
// kOffsetStep counts.
inline constexpr int kOffsetStep = 640;
// What a finger adds to a sensor's count at full touch.
inline constexpr int kTouchDelta = 3000;
inline constexpr int kMidScale = 32768;

// The idle count of each sensor input CIN0 to CIN12.
constexpr int SensorBase(int sensor) {
    return 9000 + 1500 * (sensor % 4);
}

// Initial value of every chip register; 0 for registers not listed in the README.
std::array<std::uint16_t, kRegisterCount> InitialRegisters();

}  // namespace simboard::chip
