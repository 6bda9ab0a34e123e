/*
 * Writes the standard values into every stage's setup block through WriteRegister, pausing after
 * each write. It then sets FORCE_CAL, with a longer pause before and after.
 */
#include "StageSetup.h"

#include "ChipRegisters.h"
#include "FieldEdit.h"
#include "Platform.h"
#include "USB_Utils.h"

namespace tessel {

namespace {
constexpr int kAfterSetupWriteMs = 10;
constexpr int kAroundRecalibrationMs = 40;
}  // namespace

void WriteStandardStageSetup() {
    for (int offset = 0; offset < chip::STAGE_SETUP_SIZE; ++offset) {
        for (int stage = 0; stage < chip::STAGE_COUNT; ++stage) {
            WriteRegister(chip::StageSetupReg(chip::STAGE_SETUP_BASE + offset, stage),
                          kStandardStageSetup[offset], ChipSpace);
            platform::Sleep(kAfterSetupWriteMs);
        }
    }
    // The pauses keep the recalibration apart from the setup writes before it and from whatever
    // the caller does next.
    platform::Sleep(kAroundRecalibrationMs);
    WriteChipField(chip::AMB_COMP_CTRL0, chip::FORCE_CAL, 1);
    platform::Sleep(kAroundRecalibrationMs);
}

}  // namespace tessel
