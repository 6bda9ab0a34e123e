#pragma once
// The standard stage setup ("Initialise CIN Inputs"): every input of every stage on bias, no
// AFE offset, middling sensitivity and offsets, then a forced recalibration.

#include <array>
#include <cstdint>

namespace tessel {

// The standard value of each register of a stage's setup block, by offset +0 to +7.
inline constexpr std::array<std::int32_t, 8> kStandardStageSetup{0xFFFF, 0x3FFF, 0,    0x2626,
                                                                 1000,   1000,   5000, 5000};

// Writes the standard value into the setup block of all twelve stages, register by register
// (all stages' +0, then all stages' +1, ...), 10 ms after each write; then sets FORCE_CAL.
void WriteStandardStageSetup();

}  // namespace tessel
