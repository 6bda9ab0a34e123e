#include "ChipDefaults.h"

#include <cstdlib>

namespace simboard::chip {

namespace {

struct StageWiring {
    int plus;
    int minus;  // -1: none
};

// Stages 0-7 read the slider's segments, 8-10 the Down, Up and Left buttons; stage 11 reads
// Right against Centre, as the board has one sensor more than the chip has stages.
constexpr StageWiring Wiring(int stage) {
    return stage < 11 ? StageWiring{stage, -1} : StageWiring{11, 12};
}

void connect(std::array<std::uint16_t, kRegisterCount>& regs, int stage, int sensor, int code) {
    const int reg = sensor < 7 ? CIN_LOW_SETUP : CIN_HIGH_SETUP;
    const int shift = 2 * (sensor < 7 ? sensor : sensor - 7);
    std::uint16_t& value = regs[SetupAddress(stage, reg)];
    value = static_cast<std::uint16_t>((value & ~(3u << shift)) | (code << shift));
}

// AFE offsets that bring the idle result of the wiring close to mid-scale.
std::uint16_t balancingOffsets(StageWiring wiring) {
    int difference = SensorBase(wiring.plus) - (wiring.minus < 0 ? 0 : SensorBase(wiring.minus));
    const int steps = (std::abs(difference) + kOffsetStep / 2) / kOffsetStep;
    return static_cast<std::uint16_t>(difference > 0 ? steps << 8 : steps);
}

}  // namespace

std::array<std::uint16_t, kRegisterCount> InitialRegisters() {
    std::array<std::uint16_t, kRegisterCount> regs{};
    regs[PWR_CONTROL] = 0x00B0;  // full power, stages 0-11, decimation 256
    regs[STAGE_CAL_EN] = 0x0FFF;
    regs[AMB_COMP_CTRL0] = 0x0442;
    regs[AMB_COMP_CTRL1] = 0x4164;
    regs[AMB_COMP_CTRL2] = 0x40FF;
    regs[STAGE_LOW_INT_EN] = kStageBits;  // every stage's status bits show
    regs[STAGE_HIGH_INT_EN] = kStageBits;
    regs[STAGE_COMPLETE_INT_EN] = kStageBits;
    for (int stage = 0; stage < kStageCount; ++stage) {
        regs[SetupAddress(stage, CIN_LOW_SETUP)] = 0xFFFF;  // every input on Bias
        regs[SetupAddress(stage, CIN_HIGH_SETUP)] = 0x3FFF;
        const StageWiring wiring = Wiring(stage);
        connect(regs, stage, wiring.plus, kPlusInput);
        if (wiring.minus >= 0) connect(regs, stage, wiring.minus, kMinusInput);
        regs[SetupAddress(stage, AFE_OFFSET)] = balancingOffsets(wiring);
        regs[SetupAddress(stage, SENSITIVITY)] = 0x2626;
        regs[SetupAddress(stage, OFFSET_LOW)] = 1600;
        regs[SetupAddress(stage, OFFSET_HIGH)] = 1600;
        regs[SetupAddress(stage, OFFSET_HIGH_CLAMP)] = 4000;
        regs[SetupAddress(stage, OFFSET_LOW_CLAMP)] = 4000;
    }
    return regs;
}

}  // namespace simboard::chip
