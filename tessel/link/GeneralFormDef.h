#pragma once
// What a stage button hands to the stage window it opens: the windows take no arguments and
// read these program-wide records in their load step.

#include <array>
#include <cstdint>
#include <string>

namespace tessel {

// The record of the stage results window.
struct StageSeqInfoRecord {
    std::int16_t Stage = 0;
    std::int16_t SensitivityReg = 0;
    std::int16_t OffsetLowReg = 0;
    std::int16_t OffsetHighReg = 0;
    std::int16_t OffsetHighClampReg = 0;
    std::int16_t OffsetLowClampReg = 0;
    std::int16_t SfAmbReg = 0;
    // 0-4: sensitivity, offset low, offset high, high clamp, low clamp; 5-19: the result block
    // fields in block order.
    std::array<std::string, 20> Captions;
};

// The record of the input connection window and the offset calibration.
struct StageMuxInfoRecord {
    std::int16_t CinLowReg = 0;
    std::int16_t CinHighReg = 0;
    std::int16_t AfeOffsetReg = 0;
    // 0: CIN(0-6) register, 1: CIN(7-13) register, 2 and 3: the same again, 4: AFE offset.
    std::array<std::string, 5> Captions;
};

extern StageSeqInfoRecord StageSeqInfo;
extern StageMuxInfoRecord StageMuxInfo;

void SetStageSeqInfo(const StageSeqInfoRecord& record);
void SetStageMuxInfo(const StageMuxInfoRecord& record);

// The register addresses of stage N's records; captions are left as they are.
void SetStageSeqAddresses(StageSeqInfoRecord& record, int stage);
void SetStageMuxAddresses(StageMuxInfoRecord& record, int stage);

}  // namespace tessel
