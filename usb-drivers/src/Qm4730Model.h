#pragma once
// The simulated QM4730: its register file and a simple, deterministic conversion model. A
// stage's result answers to its input connections, its AFE offsets and swap bits and to the
// fingers on the sensors; the ambient follows the result slowly while nothing is near, and the
// thresholds sit around the ambient as the chip's adaptive offsets place them.

#include <array>
#include <cstdint>

#include "ChipRegisters.h"
#include "Fingers.h"

namespace simboard {

class Qm4730Model {
public:
    explicit Qm4730Model(const Fingers& fingers) : fingers_(fingers) {}

    void PowerUp(std::uint16_t partId, std::uint32_t seed, std::int64_t nowUs);
    // SW_RESET and the firmware's RESET_REGISTERS: every register back to its initial value.
    void LoadInitialValues();

    // The board's present time; commands (FORCE_CAL, power mode changes) act at this time.
    void SetTime(std::int64_t nowUs) { nowUs_ = nowUs; }
    // When the next conversion sequence ends; never while the chip is shut down.
    std::int64_t NextSequenceUs() const;
    // Runs the sequence that ends at NextSequenceUs().
    void RunSequence();
    // Forgets sequences older than keep periods before now (a long pause of the board clock).
    void DropBacklog(int keep);

    std::uint16_t Read(std::uint16_t address) const {
        return regs_[address % chip::kRegisterCount];
    }
    // A read over the chip's serial interface: reading the complete status clears the bits that
    // conversions set since the last such read.
    std::uint16_t ReadForHost(std::uint16_t address);
    // A write as the chip takes it: read-only registers ignore it, command bits act.
    void Write(std::uint16_t address, std::uint16_t value);
    // Stores the value as it is.
    void Poke(std::uint16_t address, std::uint16_t value);

    bool ShutDown() const;
    std::int64_t SequencePeriodUs() const;
    int LastSequenceStage() const;

private:
    struct StageState {
        std::array<std::uint16_t, 8> fastFifo{};
        std::array<std::uint16_t, 8> slowFifo{};
        std::array<int, 4> maxDeltas{};  // recent touch peaks above the ambient
        std::array<int, 4> minDeltas{};  // recent touch peaks below the ambient
        int conv = 0;
        int ambient = 0;
        int peakHigh = 0;  // peak of the touch in progress above the ambient
        int peakLow = 0;
        int proximitySequences = 0;
        std::uint32_t samples = 0;
        bool high = false;
        bool low = false;
        bool proximity = false;
    };

    int Convert(int stage, std::int64_t timeUs) const;
    int Noise(int stage) const;
    void UpdateStage(int stage, int result);
    void TrackAmbient(int stage);
    void RecalibrateAll();
    void Recalibrate(int stage);
    void ReloadOffsets(int stage);
    void Publish(int stage);
    void PublishStatus();
    void MarkComplete();
    void Reschedule(bool wasShutDown);
    int MaxAverage(const StageState& s) const;
    int MinAverage(const StageState& s) const;
    int MaxThreshold(int stage) const;
    int MinThreshold(int stage) const;
    std::uint16_t Setup(int stage, int offset) const;

    const Fingers& fingers_;
    std::array<std::uint16_t, chip::kRegisterCount> regs_{};
    std::array<StageState, chip::kStageCount> stages_{};
    std::uint16_t completedSinceRead_ = 0;  // complete bits set by conversions, not yet read
    std::uint32_t seed_ = 1;
    std::int64_t nowUs_ = 0;
    std::int64_t nextSequenceUs_ = 0;
};

}  // namespace simboard
