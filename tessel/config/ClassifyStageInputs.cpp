/*
 * Tallies the input codes of a stage's two connection registers into plus and minus counts and a
 * floating flag; a Float code adds to both counts.
 */
#include "ClassifyStageInputs.h"

#include "ChipRegisters.h"

namespace tessel {

using namespace chip;

namespace {

void AddInput(int code, StageInputs& inputs) {
    if (code == CinFloat || code == CinPlusInput) ++inputs.plusCount;
    if (code == CinFloat || code == CinMinusInput) ++inputs.minusCount;
    if (code == CinFloat) inputs.floating = true;
}

}  // namespace

StageInputs ClassifyStageInputs(std::int32_t first, std::int32_t second) {
    StageInputs inputs;
    for (int cin = 0; cin < CIN_COUNT; ++cin) {
        // CINs below CINS_IN_LOW_SETUP are read from first and the rest from second, each through
        // its own CinField.
        const std::int32_t reg = cin < CINS_IN_LOW_SETUP ? first : second;
        AddInput(GetField(reg, CinField(cin)), inputs);
    }
    return inputs;
}

}  // namespace tessel
