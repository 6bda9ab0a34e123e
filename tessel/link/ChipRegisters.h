#pragma once
// The QM4730's registers and fields as the program uses them. A field is a run of bits of one
// register: GetField reads it shifted down, PutField replaces it and keeps every other bit.

#include <array>
#include <cstdint>

namespace tessel {

struct Field {
    int shift;
    int width;
    constexpr std::int32_t Mask() const { return ((1 << width) - 1) << shift; }
};

constexpr std::int32_t GetField(std::int32_t reg, Field field) {
    return (reg & field.Mask()) >> field.shift;
}

constexpr std::int32_t PutField(std::int32_t reg, Field field, std::int32_t value) {
    return (reg & ~field.Mask()) | ((value << field.shift) & field.Mask());
}

namespace chip {

inline constexpr int STAGE_COUNT = 12;

// One bit per stage, bit s for stage s (enables and status registers).
constexpr Field StageBit(int stage) {
    return {stage, 1};
}
inline constexpr Field STAGE_BITS{0, 12};

// Control registers.
inline constexpr int PWR_CONTROL = 0x000;
inline constexpr Field POWER_MODE{0, 2};
inline constexpr Field LP_CONV_DELAY{2, 2};
inline constexpr Field SEQUENCE_STAGE_NUM{4, 4};
inline constexpr Field DECIMATION{8, 2};
inline constexpr Field SW_RESET{10, 1};
inline constexpr Field INT_POL{11, 1};
inline constexpr Field EXCITATION_SOURCE_DISABLE{12, 1};
inline constexpr Field FLOATING_MODE_ENABLE{13, 1};
inline constexpr Field CDC_BIAS{14, 2};

inline constexpr int STAGE_CAL_EN = 0x001;
inline constexpr Field AVG_FP_SKIP{12, 2};
inline constexpr Field AVG_LP_SKIP{14, 2};

inline constexpr int AMB_COMP_CTRL0 = 0x002;
inline constexpr Field FF_SKIP_CNT{0, 4};
inline constexpr Field FP_PROXIMITY_CNT{4, 4};
inline constexpr Field LP_PROXIMITY_CNT{8, 4};
inline constexpr Field PWR_DOWN_TIMEOUT{12, 2};
inline constexpr Field FORCE_CAL{14, 1};
inline constexpr Field CONV_RESET{15, 1};

inline constexpr int AMB_COMP_CTRL1 = 0x003;
inline constexpr Field PROXIMITY_RECAL_LVL{0, 8};
inline constexpr Field PROXIMITY_DETECTION_RATE{8, 6};
inline constexpr Field SLOW_FIFO_LVL{14, 2};

inline constexpr int AMB_COMP_CTRL2 = 0x004;
inline constexpr Field FP_PROXIMITY_RECAL{0, 10};
inline constexpr Field LP_PROXIMITY_RECAL{10, 6};

inline constexpr int STAGE_LOW_INT_EN = 0x005;
inline constexpr Field GPIO_SETUP{12, 2};
inline constexpr Field GPIO_INPUT_CONFIG{14, 2};

inline constexpr int STAGE_HIGH_INT_EN = 0x006;

inline constexpr int STAGE_COMPLETE_INT_EN = 0x007;
inline constexpr Field GPIO_INT_EN{12, 1};

// Status, result and identification registers (read-only).
inline constexpr int STAGE_LOW_INT_STATUS = 0x008;
inline constexpr int STAGE_HIGH_INT_STATUS = 0x009;
inline constexpr int STAGE_COMPLETE_INT_STATUS = 0x00A;
inline constexpr Field GPIO_STATUS{12, 1};
inline constexpr int CDC_RESULT_S0 = 0x00B;
inline constexpr int PART_ID = 0x017;
inline constexpr Field SILICON_REVISION{0, 4};
inline constexpr Field DEVICE_ID{4, 12};
inline constexpr int PROXIMITY_STATUS = 0x042;

constexpr int CdcResultReg(int stage) {
    return CDC_RESULT_S0 + stage;
}

// POWER_MODE 1 and 3 both shut the chip down.
constexpr bool IsShutdown(std::int32_t pwrControl) {
    return (GetField(pwrControl, POWER_MODE) & 1) != 0;
}

// The last stage of the conversion sequence; 12 to 15 act as 11.
constexpr int SequenceLastStage(std::int32_t pwrControl) {
    const int stage = GetField(pwrControl, SEQUENCE_STAGE_NUM);
    return stage > STAGE_COUNT - 1 ? STAGE_COUNT - 1 : stage;
}

// Stage setup block: eight registers per stage from 0x080. Addresses are stage 0's.
inline constexpr int STAGE_SETUP_BASE = 0x080;
inline constexpr int STAGE_SETUP_SIZE = 8;
inline constexpr int STAGE0_CIN0_6_SETUP = 0x080;
inline constexpr int STAGE0_CIN7_13_SETUP = 0x081;
inline constexpr int STAGE0_AFE_OFFSET = 0x082;
inline constexpr int STAGE0_SENSITIVITY = 0x083;
inline constexpr int STAGE0_OFFSET_LOW = 0x084;
inline constexpr int STAGE0_OFFSET_HIGH = 0x085;
inline constexpr int STAGE0_OFFSET_HIGH_CLAMP = 0x086;
inline constexpr int STAGE0_OFFSET_LOW_CLAMP = 0x087;

// The same register of another stage: StageSetupReg(STAGE0_SENSITIVITY, 5) is 0x0AB.
constexpr int StageSetupReg(int stage0Address, int stage) {
    return stage0Address + STAGE_SETUP_SIZE * stage;
}

// STAGE0_CIN(7-13)_SETUP
inline constexpr Field NEG_AFE_OFFSET_DISABLE{14, 1};
inline constexpr Field POS_AFE_OFFSET_DISABLE{15, 1};
// STAGE0_AFE_OFFSET
inline constexpr Field NEG_AFE_OFFSET{0, 7};
inline constexpr Field NEG_AFE_OFFSET_SWAP{7, 1};
inline constexpr Field POS_AFE_OFFSET{8, 7};
inline constexpr Field POS_AFE_OFFSET_SWAP{15, 1};
// STAGE0_SENSITIVITY
inline constexpr Field NEG_SENSITIVITY{0, 4};
inline constexpr Field NEG_PEAK_DETECT{4, 3};
inline constexpr Field POS_SENSITIVITY{8, 4};
inline constexpr Field POS_PEAK_DETECT{12, 3};

// Sensor inputs CIN0 to CIN12: CIN0-6 in the first connection register, CIN7-12 in the second.
inline constexpr int CIN_COUNT = 13;
inline constexpr int CINS_IN_LOW_SETUP = 7;

enum CinConnection : int { CinFloat = 0, CinMinusInput = 1, CinPlusInput = 2, CinBias = 3 };
inline constexpr std::array<const char*, 4> kCinConnectionNames{"Float", "- Input", "+ Input",
                                                                "Bias"};

// The stage-0 address of the connection register that holds input cin.
constexpr int CinSetupReg(int cin) {
    return cin < CINS_IN_LOW_SETUP ? STAGE0_CIN0_6_SETUP : STAGE0_CIN7_13_SETUP;
}
// The 2-bit field of input cin within its connection register.
constexpr Field CinField(int cin) {
    return {2 * (cin < CINS_IN_LOW_SETUP ? cin : cin - CINS_IN_LOW_SETUP), 2};
}

// Stage result block: 36 read-only registers per stage from 0x0E0, as offsets in the block.
inline constexpr int STAGE_RESULT_BASE = 0x0E0;
inline constexpr int STAGE_RESULT_SIZE = 36;
inline constexpr int CONV_DATA = 0;
inline constexpr int FF_FIFO = 1;
inline constexpr int SF_FIFO = 9;
inline constexpr int SF_AMB = 17;
inline constexpr int FF_AVG = 18;
inline constexpr int PEAK_DETECT = 19;
inline constexpr int MAX_FIFO = 21;
inline constexpr int MAX_AVG = 25;
inline constexpr int MAX_THRESHOLD = 26;
inline constexpr int MAX_TEMP = 27;
inline constexpr int MIN_FIFO = 28;
inline constexpr int MIN_AVG = 32;
inline constexpr int MIN_THRESHOLD = 33;
inline constexpr int MIN_TEMP = 34;
inline constexpr int UNUSED = 35;

// StageResultReg(8, SF_AMB) is 0x211.
constexpr int StageResultReg(int stage, int offset) {
    return STAGE_RESULT_BASE + STAGE_RESULT_SIZE * stage + offset;
}

}  // namespace chip

}  // namespace tessel
