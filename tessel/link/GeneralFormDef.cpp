/*
 * Holds the two program-wide stage records that a stage window reads when it loads, and fills in a
 * record's register addresses for one stage. The setters replace a whole record, captions
 * included. The address fillers touch only the address fields and leave the captions alone, so a
 * caller can fill captions and addresses in either order before handing the record over.
 */
#include "GeneralFormDef.h"

#include "ChipRegisters.h"

namespace tessel {

StageSeqInfoRecord StageSeqInfo;
StageMuxInfoRecord StageMuxInfo;

void SetStageSeqInfo(const StageSeqInfoRecord& record) {
    // Copy assignment replaces every field, so a window loaded afterwards sees only this record's
    // captions and addresses.
    StageSeqInfo = record;
}

void SetStageMuxInfo(const StageMuxInfoRecord& record) {
    StageMuxInfo = record;
}

namespace {

// The address is narrowed to the records' 16-bit field width.
std::int16_t setupReg(int stage0Address, int stage) {
    return static_cast<std::int16_t>(chip::StageSetupReg(stage0Address, stage));
}

}  // namespace

void SetStageSeqAddresses(StageSeqInfoRecord& record, int stage) {
    record.Stage = static_cast<std::int16_t>(stage);
    record.SensitivityReg = setupReg(chip::STAGE0_SENSITIVITY, stage);
    record.OffsetLowReg = setupReg(chip::STAGE0_OFFSET_LOW, stage);
    record.OffsetHighReg = setupReg(chip::STAGE0_OFFSET_HIGH, stage);
    record.OffsetHighClampReg = setupReg(chip::STAGE0_OFFSET_HIGH_CLAMP, stage);
    record.OffsetLowClampReg = setupReg(chip::STAGE0_OFFSET_LOW_CLAMP, stage);
    // This address comes from the stage's result block rather than its setup block, and the stage
    // is the first argument here.
    record.SfAmbReg = static_cast<std::int16_t>(chip::StageResultReg(stage, chip::SF_AMB));
}

void SetStageMuxAddresses(StageMuxInfoRecord& record, int stage) {
    record.CinLowReg = setupReg(chip::STAGE0_CIN0_6_SETUP, stage);
    record.CinHighReg = setupReg(chip::STAGE0_CIN7_13_SETUP, stage);
    record.AfeOffsetReg = setupReg(chip::STAGE0_AFE_OFFSET, stage);
}

}  // namespace tessel
