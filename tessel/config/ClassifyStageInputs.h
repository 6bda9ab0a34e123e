#pragma once
// How a stage's thirteen sensor inputs are connected, from its two connection registers: the
// offset calibration and the configuration header decide from it whether a stage is
// single-ended, differential, all on bias or left with a floating input.

#include <cstdint>

namespace tessel {

struct StageInputs {
    int plusCount = 0;   // "+ Input" inputs, and "Float" ones
    int minusCount = 0;  // "- Input" inputs, and "Float" ones
    bool floating = false;

    bool operator==(const StageInputs&) const = default;
};

// first: the STAGE0_CIN(0-6)_SETUP family value (CIN0-6 in fields 0-6, bits 15-14 ignored);
// second: the STAGE0_CIN(7-13)_SETUP family value (CIN7-12 in fields 0-5, bits 15-12 ignored).
// A floating input counts on both sides, since nothing ties it to either.
StageInputs ClassifyStageInputs(std::int32_t first, std::int32_t second);

}  // namespace tessel
