/*
 * Checks the chip and board register maps: field extraction and insertion on register words,
 * per-stage register addresses, the standard input setup words, and the global stage records that
 * the setters fill. The expected addresses show how the blocks repeat. Setup registers advance by
 * 8 per stage and result registers by 36 per stage.
 */
#include <gtest/gtest.h>

#include "BoardRegisters.h"
#include "ChipRegisters.h"
#include "GeneralFormDef.h"

namespace tessel {
namespace {

// The last-stage field lies at bits 4 and up, so 0x00A0 gives 10 and 0x00B0 gives 11. Shutdown is
// decided by bit 0 alone: 1 and 3 shut down, and 2 does not.
TEST(ChipRegisters, PowerControlFieldsAsTheWindowsReadThem) {
    EXPECT_EQ(chip::SequenceLastStage(0x00D0), 11) << "13 acts as 11";
    EXPECT_EQ(chip::SequenceLastStage(0x00B0), 11);
    EXPECT_EQ(chip::SequenceLastStage(0x00A0), 10);
    EXPECT_FALSE(chip::IsShutdown(0x0000));
    EXPECT_TRUE(chip::IsShutdown(0x0001));
    EXPECT_FALSE(chip::IsShutdown(0x0002));
    EXPECT_TRUE(chip::IsShutdown(0x0003)) << "3 is shutdown, like 1";
}

// DECIMATION spans bits 8-9. Putting 1 into 0xFFFF clears bit 9 and gives 0xFDFF, and 7 is cut to
// the field's width, giving 3 << 8. DEVICE_ID is the upper twelve bits of 0xE622 and
// SILICON_REVISION the low four bits.
TEST(ChipRegisters, PutFieldChangesOnlyItsBits) {
    EXPECT_EQ(PutField(0xFFFF, chip::DECIMATION, 1), 0xFDFF);
    EXPECT_EQ(PutField(0x0000, chip::DECIMATION, 3), 0x0300);
    EXPECT_EQ(PutField(0xA5A5, chip::DECIMATION, 2) & ~chip::DECIMATION.Mask(),
              0xA5A5 & ~chip::DECIMATION.Mask());
    EXPECT_EQ(PutField(0x0000, chip::DECIMATION, 7), 0x0300) << "a value wider than the field";
    EXPECT_EQ(GetField(0x3000, chip::PWR_DOWN_TIMEOUT), 3);
    EXPECT_EQ(GetField(0xE622, chip::DEVICE_ID), 0xE62);
    EXPECT_EQ(GetField(0xE622, chip::SILICON_REVISION), 2);
}

// Stage 5 sensitivity at 0x0AB and stage 7 at 0x0BB put the setup stride at 8. The result block of
// stage 0 starts SF_AMB at 0x0F1, so stage 8 is 0x0F1 + 8 * 36 = 0x211, and UNUSED sits 18
// registers after SF_AMB.
TEST(ChipRegisters, StageBlockAddresses) {
    EXPECT_EQ(chip::StageSetupReg(chip::STAGE0_SENSITIVITY, 5), 0x0AB);
    EXPECT_EQ(chip::StageSetupReg(chip::STAGE0_CIN0_6_SETUP, 11), 0x0D8);
    EXPECT_EQ(chip::StageSetupReg(chip::STAGE0_OFFSET_LOW_CLAMP, 11), 0x0DF);
    EXPECT_EQ(chip::StageResultReg(0, chip::SF_AMB), 0x0F1);
    EXPECT_EQ(chip::StageResultReg(8, chip::SF_AMB), 0x211);
    EXPECT_EQ(chip::StageResultReg(11, chip::SF_AMB), 0x27D);
    EXPECT_EQ(chip::StageResultReg(11, chip::UNUSED), 0x28F);
    EXPECT_EQ(chip::StageResultReg(3, chip::MAX_THRESHOLD), 0x0FA + 36 * 3);
    EXPECT_EQ(chip::StageResultReg(3, chip::MIN_THRESHOLD), 0x101 + 36 * 3);
    EXPECT_EQ(chip::CdcResultReg(11), 0x016);
}

// The standard words are 0xFFFF for the CIN0-6 register and 0x3FFF for the CIN7-13 register. Each
// input has a two-bit field, so CIN12 is the sixth field of the second register and starts at bit
// 10.
TEST(ChipRegisters, StandardSetupPutsEveryInputOnBiasWithBothOffsetsOn) {
    const std::int32_t low = 0xFFFF;
    const std::int32_t high = 0x3FFF;
    for (int cin = 0; cin < chip::CIN_COUNT; ++cin) {
        const std::int32_t reg = chip::CinSetupReg(cin) == chip::STAGE0_CIN0_6_SETUP ? low : high;
        EXPECT_EQ(GetField(reg, chip::CinField(cin)), chip::CinBias) << "CIN" << cin;
    }
    EXPECT_EQ(GetField(high, chip::NEG_AFE_OFFSET_DISABLE), 0);
    EXPECT_EQ(GetField(high, chip::POS_AFE_OFFSET_DISABLE), 0);
    EXPECT_EQ(chip::CinField(7).shift, 0);
    EXPECT_EQ(chip::CinField(12).shift, 10);
    EXPECT_EQ(chip::CinSetupReg(6), chip::STAGE0_CIN0_6_SETUP);
    EXPECT_EQ(chip::CinSetupReg(7), chip::STAGE0_CIN7_13_SETUP);
}

// The stage-7 setup registers run contiguously from 0x0BB to 0x0BF. SF_AMB is 0x0F1 + 7 * 36 =
// 0x1ED.
TEST(StageRecords, StageSevenResultsRecordAddresses) {
    StageSeqInfoRecord record;
    SetStageSeqAddresses(record, 7);
    EXPECT_EQ(record.Stage, 7);
    EXPECT_EQ(record.SensitivityReg, 0x0BB);
    EXPECT_EQ(record.OffsetLowReg, 0x0BC);
    EXPECT_EQ(record.OffsetHighReg, 0x0BD);
    EXPECT_EQ(record.OffsetHighClampReg, 0x0BE);
    EXPECT_EQ(record.OffsetLowClampReg, 0x0BF);
    EXPECT_EQ(record.SfAmbReg, 0x1ED);
}

// SetStageMuxInfo copies the record into the global StageMuxInfo, so a later change to the local
// record leaves the global unchanged. The loop copies the global, changes only its addresses and
// stores it back. The captions therefore survive, and the addresses end at stage 11's 0x0D8-0x0DA.
TEST(StageRecords, SettersCopyCaptionsAndAddressOnlyUpdatesKeepThem) {
    StageMuxInfoRecord mux;
    SetStageMuxAddresses(mux, 4);
    mux.Captions = {"a", "b", "a", "b", "c"};
    SetStageMuxInfo(mux);
    mux.Captions[0] = "changed after the copy";
    EXPECT_EQ(StageMuxInfo.Captions[0], "a");
    EXPECT_EQ(StageMuxInfo.CinLowReg, 0x0A0);

    for (int stage = 0; stage < chip::STAGE_COUNT; ++stage) {
        StageMuxInfoRecord addresses = StageMuxInfo;
        SetStageMuxAddresses(addresses, stage);
        SetStageMuxInfo(addresses);
    }
    EXPECT_EQ(StageMuxInfo.CinLowReg, 0x0D8);
    EXPECT_EQ(StageMuxInfo.CinHighReg, 0x0D9);
    EXPECT_EQ(StageMuxInfo.AfeOffsetReg, 0x0DA);
    EXPECT_EQ(StageMuxInfo.Captions[4], "c");

    StageSeqInfoRecord seq;
    seq.Captions[19] = "UNUSED";
    SetStageSeqInfo(seq);
    EXPECT_EQ(StageSeqInfo.Captions[19], "UNUSED");
}

// STAGE_SELECT(n) is the single bit 1 << n, and COMPACT_RECORD is bit 15, so stage 3 with a
// compact record gives 0x8008.
TEST(BoardRegisters, StageSelectionWords) {
    EXPECT_EQ(board::STAGE_SELECT(0), 0x0001);
    EXPECT_EQ(board::STAGE_SELECT(11), 0x0800);
    EXPECT_EQ(board::STAGE_SELECT(3) | board::COMPACT_RECORD, 0x8008);
}

}  // namespace
}  // namespace tessel
