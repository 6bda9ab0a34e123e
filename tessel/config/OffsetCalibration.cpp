#include "OffsetCalibration.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "ChipRegisters.h"
#include "ClassifyStageInputs.h"
#include "FieldEdit.h"
#include "GeneralFormDef.h"
#include "Platform.h"
#include "RegMap.h"
#include "USB_Utils.h"

namespace tessel {

namespace {

constexpr int kMaxOffset = 63;
constexpr int kSingleEndedLow = 15000;
constexpr int kSingleEndedHigh = 50000;
constexpr int kNegStopLow = 30000;
constexpr int kNegStopHigh = 35000;
constexpr int kNegGoOnBelow = 30000;
constexpr int kNegGoOnAbove = 50000;
// A connection register with every "- input path" bit of fields 0-6 set, or every "+" bit.
constexpr std::int32_t kAllMinusPaths = 0x1555;
constexpr std::int32_t kAllPlusPaths = 0x2AAA;

constexpr const char* kFloatingMessage =
    "Please Do Not Leave any Floating Inputs. Tie all unused inputs to Bias";
constexpr const char* kTooManyInputsMessage =
    "Too many Inputs Configured. Cannot Configure Offset to MidRange";

bool Inside(int r, int low, int high) {
    return low <= r && r <= high;
}

// The stage's result; a read that brought no value leaves r as it was.
void ReadResult(int& r) {
    if (const auto value = ReadChipRegister(chip::CdcResultReg(CurrentStage))) r = *value;
}

void WriteOffsets(std::int32_t value) {
    WriteRegister(StageMuxInfo.AfeOffsetReg, value, ChipSpace);
}

// Writes the offsets, lets the stage settle and reads its result again.
void WriteOffsetsAndRead(std::int32_t value, int& r) {
    WriteOffsets(value);
    platform::Sleep(40);
    ReadResult(r);
}

// Fine steps near the middle and near the top of the field, coarse steps elsewhere.
int NextCount(int count, int r, int fineBelow) {
    if (17000 < r && r < fineBelow) return count + 1;
    if (count >= 59) return count + 1;
    return count + 3;
}

bool ReadConnections(std::array<std::int32_t, 2>& cin) {
    return ReadRegisters(StageMuxInfo.CinLowReg, ChipSpace, cin);
}

void WriteConnections(std::int32_t low, std::int32_t high, int waitMs) {
    WriteRegister(StageMuxInfo.CinLowReg, low, ChipSpace);
    platform::Sleep(waitMs);
    WriteRegister(StageMuxInfo.CinHighReg, high, ChipSpace);
    platform::Sleep(waitMs);
}

void CalibrateSingleEnded(int (*search)(int, const OffsetCalibrationWindows&),
                          const OffsetCalibrationWindows& windows) {
    search(kSingleEnded, windows);
    platform::Sleep(40);
    int r = 0;
    ReadResult(r);
    if (!Inside(r, kSingleEndedLow, kSingleEndedHigh)) {
        platform::MsgBox(kTooManyInputsMessage, platform::kExclamation);
    }
}

// Lowers one offset by 2 per pass until the result enters the window. A step of 2 can carry
// the result across the window, so the step ends once the offset has reached 0 instead of
// running the field below 0 into the swap bit and the other half.
void RepeatStep(int& count, std::int32_t keepMask, int shift, int& r,
                const OffsetCalibrationWindows& windows) {
    while (!Inside(r, windows.differentialLow, windows.differentialHigh) && count > 0) {
        count = std::max(count - 2, 0);
        const auto v = ReadChipRegister(StageMuxInfo.AfeOffsetReg);
        if (!v) return;
        WriteOffsetsAndRead((*v & keepMask) | (count << shift), r);
    }
}

void CalibrateDifferential(const StageInputs& inputs, const OffsetCalibrationWindows& windows) {
    std::array<std::int32_t, 2> cin{};
    // Without the connections as they stand they could not be restored afterwards.
    if (!ReadConnections(cin)) return;
    const auto [r0, r1] = cin;
    // Each side is searched from both offsets cleared: a search may stop before its first
    // pass, and what an earlier calibration left in the register must not decide that.
    WriteOffsets(0);
    WriteConnections(r0 | kAllMinusPaths, r1 | kAllMinusPaths, 50);
    int n = FindNegOffset(kDifferential, windows);
    platform::Sleep(50);
    WriteOffsets(0);
    WriteConnections(r0 | kAllPlusPaths, r1 | kAllPlusPaths, 50);
    int p = FindPosOffset(kDifferential, windows);
    platform::Sleep(50);
    WriteConnections(r0, r1, 40);

    int r = 0;
    WriteOffsetsAndRead(n | (p << 8), r);
    if (Inside(r, windows.differentialLow, windows.differentialHigh)) return;
    if (inputs.plusCount < inputs.minusCount) {
        RepeatStep(p, 0x80FF, 8, r, windows);
    } else if (inputs.plusCount > inputs.minusCount) {
        RepeatStep(n, 0xFF80, 0, r, windows);
    } else {
        WriteOffsets(0);
    }
}

}  // namespace

int FindNegOffset(int flag, const OffsetCalibrationWindows&) {
    int n = 0;
    int p = 0;
    std::int32_t w = 0;
    int r = 0;
    ReadResult(r);
    for (;;) {
        if (Inside(r, kNegStopLow, kNegStopHigh)) break;
        if (n < kMaxOffset) {
            if (n == 0) {
                WriteOffsets(0);
                platform::Sleep(80);
                w = 0;
            } else {
                n = NextCount(n, r, 40000);
            }
            w = (w & 0xFF80) | n;
            WriteOffsetsAndRead(w, r);
            // The counter goes on from 1 although the register holds 0.
            if (n == 0) n = 1;
        } else {
            if (p >= kMaxOffset) {
                ReadResult(r);
                break;
            }
            if (flag == kDifferential) break;
            if (p > 0) p = NextCount(p, r, 45000);
            w = (w & 0x00FF) | (p << 8) | 0x8000;
            WriteOffsetsAndRead(w, r);
            if (p == 0) p = 1;
        }
        if (!(r <= kNegGoOnBelow || r >= kNegGoOnAbove)) break;
    }
    return GetField(w, chip::NEG_AFE_OFFSET);
}

int FindPosOffset(int flag, const OffsetCalibrationWindows& windows) {
    int n = 0;
    int p = 0;
    std::int32_t w = 0;
    int r = 0;
    ReadResult(r);
    for (;;) {
        if (Inside(r, windows.posStopLow, windows.posStopHigh)) break;
        if (p < kMaxOffset) {
            if (p == 0) {
                WriteOffsets(0);
                platform::Sleep(40);
                w = 0;
            } else {
                p = NextCount(p, r, 45000);
            }
            w = (w & 0x80FF) | (p << 8);
            WriteOffsetsAndRead(w, r);
            if (p == 0) p = 1;
        } else {
            if (n >= kMaxOffset) break;
            if (flag == kDifferential) break;
            if (n == 0) {
                w |= 0x80;
                WriteOffsets(w);
                platform::Sleep(40);
            } else {
                n = NextCount(n, r, 45000);
            }
            w = (w & 0xFF80) | n;
            WriteOffsetsAndRead(w, r);
            if (n == 0) n = 1;
        }
        if (!(r <= windows.posGoOnBelow || r >= windows.posGoOnAbove)) break;
    }
    return GetField(w, chip::POS_AFE_OFFSET);
}

void CalibrateStageOffset(const OffsetCalibrationWindows& windows,
                          const std::function<void()>& showOffsetReg) {
    std::array<std::int32_t, 2> cin{};
    if (ReadConnections(cin)) {
        const StageInputs inputs = ClassifyStageInputs(cin[0], cin[1]);
        if (inputs.floating) {
            WriteOffsets(0);
            platform::Sleep(40);
            if (showOffsetReg) showOffsetReg();
            platform::MsgBox(kFloatingMessage, platform::kInformation);
            return;
        }
        if (inputs.plusCount == 0 && inputs.minusCount == 0) {
            WriteOffsets(0);
            platform::Sleep(40);
        } else if (inputs.plusCount == 0) {
            CalibrateSingleEnded(&FindNegOffset, windows);
        } else if (inputs.minusCount == 0) {
            CalibrateSingleEnded(&FindPosOffset, windows);
        } else {
            CalibrateDifferential(inputs, windows);
        }
    }
    if (showOffsetReg) showOffsetReg();
}

}  // namespace tessel
