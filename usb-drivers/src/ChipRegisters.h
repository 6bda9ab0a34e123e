/*
 * Lays out the chip's control, status and per-stage registers as one flat address space, with the
 * setup and result blocks of the twelve stages placed one after another. SetupAddress and
 * ResultAddress find a register from a stage and an offset within its block, and IsWritable
 * accepts only the control registers up to STAGE_COMPLETE_INT_EN and the setup blocks.
 */
#pragma once
// The QM4730's register map as the simulated chip keeps it.

#include <cstdint>

namespace simboard::chip {

inline constexpr int kStageCount = 12;
// One sensor input more than there are stages, so at least one input cannot have a stage of its
// own.
inline constexpr int kSensorCount = 13;
inline constexpr int kRegisterCount = 0x400;
inline constexpr std::uint16_t kStageBits = 0x0FFF;  // bit s of a status or enable register

inline constexpr std::uint16_t PWR_CONTROL = 0x000;
inline constexpr std::uint16_t STAGE_CAL_EN = 0x001;
inline constexpr std::uint16_t AMB_COMP_CTRL0 = 0x002;
inline constexpr std::uint16_t AMB_COMP_CTRL1 = 0x003;
inline constexpr std::uint16_t AMB_COMP_CTRL2 = 0x004;
inline constexpr std::uint16_t STAGE_LOW_INT_EN = 0x005;
inline constexpr std::uint16_t STAGE_HIGH_INT_EN = 0x006;
inline constexpr std::uint16_t STAGE_COMPLETE_INT_EN = 0x007;
inline constexpr std::uint16_t STAGE_LOW_INT_STATUS = 0x008;
inline constexpr std::uint16_t STAGE_HIGH_INT_STATUS = 0x009;
inline constexpr std::uint16_t STAGE_COMPLETE_INT_STATUS = 0x00A;
inline constexpr std::uint16_t CDC_RESULT_S0 = 0x00B;
inline constexpr std::uint16_t PART_ID = 0x017;
inline constexpr std::uint16_t PROXIMITY_STATUS = 0x042;
// Twelve blocks of 8 registers span 0x080 to 0x0DF and end exactly at STAGE_RESULT_BASE.
inline constexpr std::uint16_t STAGE_SETUP_BASE = 0x080;
// Twelve blocks of 36 registers span 0x0E0 to 0x28F, inside kRegisterCount.
inline constexpr std::uint16_t STAGE_RESULT_BASE = 0x0E0;
inline constexpr int kSetupRegisters = 8;
inline constexpr int kResultRegisters = 36;

// PWR_CONTROL fields.
inline constexpr std::uint16_t POWER_MODE_MASK = 0x0003;
inline constexpr std::uint16_t SW_RESET = 1u << 10;
// AMB_COMP_CTRL0 command bits.
inline constexpr std::uint16_t FORCE_CAL = 1u << 14;
inline constexpr std::uint16_t CONV_RESET = 1u << 15;

// Offsets within a stage's setup block.
enum SetupRegister : int {
    CIN_LOW_SETUP = 0,
    CIN_HIGH_SETUP = 1,
    AFE_OFFSET = 2,
    SENSITIVITY = 3,
    OFFSET_LOW = 4,
    OFFSET_HIGH = 5,
    OFFSET_HIGH_CLAMP = 6,
    OFFSET_LOW_CLAMP = 7,
};

// Offsets within a stage's result block.
enum ResultRegister : int {
    CONV_DATA = 0,
    // The gaps between offsets give the FIFO lengths: FF_FIFO and SF_FIFO eight registers each,
    // MAX_FIFO and MIN_FIFO four each.
    FF_FIFO = 1,
    SF_FIFO = 9,
    SF_AMB = 17,
    FF_AVG = 18,
    PEAK_DETECT = 19,
    MAX_FIFO = 21,
    MAX_AVG = 25,
    MAX_THRESHOLD = 26,
    MAX_TEMP = 27,
    MIN_FIFO = 28,
    MIN_AVG = 32,
    MIN_THRESHOLD = 33,
    MIN_TEMP = 34,
    UNUSED = 35,
};

// CinConnection codes.
enum CinConnection : int { kFloat = 0, kMinusInput = 1, kPlusInput = 2, kBias = 3 };

// For example, stage 2's AFE_OFFSET is 0x080 + 16 + 2 = 0x092, and SetupAddress(kStageCount, 0) is
// 0x0E0, just past the last block.
constexpr std::uint16_t SetupAddress(int stage, int offset) {
    return static_cast<std::uint16_t>(STAGE_SETUP_BASE + kSetupRegisters * stage + offset);
}
// For example, stage 1's FF_AVG is 0x0E0 + 36 + 18 = 0x116.
constexpr std::uint16_t ResultAddress(int stage, int offset) {
    return static_cast<std::uint16_t>(STAGE_RESULT_BASE + kResultRegisters * stage + offset);
}

// The status registers 0x008 to 0x00A, PART_ID and every result block fall outside both ranges, so
// writes to them are refused.
constexpr bool IsWritable(std::uint16_t address) {
    return address <= STAGE_COMPLETE_INT_EN ||
           (address >= STAGE_SETUP_BASE && address < SetupAddress(kStageCount, 0));
}

}  // namespace simboard::chip
