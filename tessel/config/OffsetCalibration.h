#pragma once
// The AFE offset calibration of one stage: chooses NEG_AFE_OFFSET, POS_AFE_OFFSET and their swap
// bits so that the stage's conversion result comes near the middle of its range, given how the
// stage's inputs are connected. It works on CurrentStage and the addresses in StageMuxInfo.
// "Get Offset" of the input window and "Get all offsets" of the block diagram run it with
// different acceptance windows.

#include <functional>

namespace tessel {

// The windows in which the result is good enough (all bounds inclusive).
struct OffsetCalibrationWindows {
    // Differential acceptance; also ends the repeat step.
    int differentialLow;
    int differentialHigh;
    // FindPosOffset stops before a pass inside stopLow..stopHigh, and goes on after a pass only
    // while the result is at most goOnBelow or at least goOnAbove.
    int posStopLow;
    int posStopHigh;
    int posGoOnBelow;
    int posGoOnAbove;
};

// "Get Offset" in the input connection window.
inline constexpr OffsetCalibrationWindows kGetOffsetWindows{20000, 45000, 30000,
                                                            35000, 20000, 36000};
// "Get all offsets" in the block diagram.
inline constexpr OffsetCalibrationWindows kGetAllOffsetsWindows{29000, 34000, 31000,
                                                                33000, 31000, 33000};

// The searches' Flag: a single-ended stage may go on to the other offset with its swap bit set;
// the two halves of a differential stage never do.
inline constexpr int kSingleEnded = 0;
inline constexpr int kDifferential = -1;

// Raises the negative offset first, then (single-ended) the positive offset with
// POS_AFE_OFFSET_SWAP set. Writes the AFE offset register on every pass; returns the
// NEG_AFE_OFFSET it wrote last (0 when it wrote nothing).
int FindNegOffset(int flag, const OffsetCalibrationWindows& windows);
// The mirror: raises the positive offset first, then the negative one with NEG_AFE_OFFSET_SWAP
// set. Returns the POS_AFE_OFFSET it wrote last.
int FindPosOffset(int flag, const OffsetCalibrationWindows& windows);

// Calibrates CurrentStage. showOffsetReg, when given, redisplays the window's offset register:
// before the floating-input message, or once the calibration is done.
void CalibrateStageOffset(const OffsetCalibrationWindows& windows,
                          const std::function<void()>& showOffsetReg = {});

}  // namespace tessel
