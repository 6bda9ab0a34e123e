/*
 * Simulates the chip's conversions on top of its register file. PowerUp or a reset loads the
 * initial registers and calibrates every stage; after that the board calls RunSequence whenever
 * NextSequenceUs() comes due. Each sequence converts the stages up to the last sequence stage and
 * updates each stage's FIFOs, touch peaks, thresholds, proximity and ambient. Publish and
 * PublishStatus then copy that state into regs_, which is all that Read shows; stages_ holds what
 * the registers cannot. Host writes go through Write, which acts on command bits, while Poke
 * stores a value and reschedules on power changes; call SetTime first so that commands act at the
 * board's present time.
 */
#include "Qm4730Model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "ChipDefaults.h"
#include "Random.h"

namespace simboard {

using namespace chip;

namespace {

// The least distance from the ambient that counts as proximity. It is wider than the largest noise
// spread in kNoiseByBias (6 counts), so a small adaptive offset does not let noise alone flag
// proximity.
constexpr int kProximityFloor = 8;

// Saturates instead of wrapping: -5 gives 0 and 70000 gives 65535.
std::uint16_t clamp16(int value) {
    return static_cast<std::uint16_t>(std::clamp(value, 0, 65535));
}

template <std::size_t N>
void pushFront(std::array<std::uint16_t, N>& fifo, std::uint16_t value) {
    // Moves every entry one place toward the end and drops the last, so index 0 always holds the
    // newest value; copy_backward is needed because the ranges overlap.
    std::copy_backward(fifo.begin(), fifo.end() - 1, fifo.end());
    fifo[0] = value;
}

template <std::size_t N>
void pushFront(std::array<int, N>& fifo, int value) {
    std::copy_backward(fifo.begin(), fifo.end() - 1, fifo.end());
    fifo[0] = value;
}

template <typename Array>
int average(const Array& values) {
    // Sums in long and truncates toward zero, so {1, 2} averages to 1. Every array passed here has
    // a fixed, non-zero size.
    return static_cast<int>(std::accumulate(values.begin(), values.end(), 0L) /
                            static_cast<long>(values.size()));
}

// A converter with more bias current settles further within its conversion: the noise spreads
// less, by CDC_BIAS (100 %, 120 %, 135 %, 150 %).
constexpr int kNoiseByBias[] = {6, 5, 4, 3};  // counts either side

// The chip's threshold: a quarter of the adaptive offset beyond the ambient, plus 3/64 of the
// offset per step of sensitivity, to the nearest count (halves to even). side: 1 above, -1
// below the ambient.
int threshold(int ambient, int offset, int sensitivity, int side) {
    // Example with offset 100 and ambient 1000: sensitivity 0 gives distance 25; sensitivity 15
    // gives 25 + 75 / 16 * 15 = 95.3125, so the high threshold is 1095.
    const double distance = offset / 4.0 + (offset - offset / 4.0) / 16.0 * sensitivity;
    return static_cast<int>(std::nearbyint(ambient + side * distance));
}

}  // namespace

// The seed and time must be set before LoadInitialValues, because its calibration draws noise from
// seed_ and it schedules the first sequence from nowUs_.
void Qm4730Model::PowerUp(std::uint16_t partId, std::uint32_t seed, std::int64_t nowUs) {
    seed_ = seed;
    nowUs_ = nowUs;
    regs_.fill(0);
    regs_[PART_ID] = partId;
    LoadInitialValues();
}

void Qm4730Model::LoadInitialValues() {
    // PART_ID survives the reset because InitialRegisters would overwrite it.
    const std::uint16_t partId = regs_[PART_ID];
    regs_ = InitialRegisters();
    regs_[PART_ID] = partId;
    // Clearing stages_ also sets each sample count back to 0, so the noise starts over after every
    // reset.
    stages_ = {};
    completedSinceRead_ = 0;
    // Calibration runs on the freshly loaded setup registers, so each ambient starts at its
    // stage's first result.
    RecalibrateAll();
    nextSequenceUs_ = nowUs_ + SequencePeriodUs();
}

bool Qm4730Model::ShutDown() const {
    const int mode = regs_[PWR_CONTROL] & POWER_MODE_MASK;
    // Modes 0 and 2 keep converting; mode 2 is low power (see SequencePeriodUs).
    return mode == 1 || mode == 3;
}

int Qm4730Model::LastSequenceStage() const {
    // The stage count field is bits 7-4; larger values are clamped, so they convert every stage.
    return std::min((regs_[PWR_CONTROL] >> 4) & 0xF, kStageCount - 1);
}

// A stage converts in three decimation periods of the 250 kHz conversion clock, so a sequence
// takes D x 3 / 250000 s per stage; low power waits LP_CONV_DELAY after each sequence.
std::int64_t Qm4730Model::SequencePeriodUs() const {
    static constexpr std::int64_t kDecimation[] = {256, 128, 64, 64};  // by DECIMATION
    constexpr std::int64_t kConversionClockHz = 250'000;
    const std::uint16_t control = regs_[PWR_CONTROL];
    const std::int64_t stageUs =
        kDecimation[(control >> 8) & 3] * 3 * 1'000'000 / kConversionClockHz;
    std::int64_t period = stageUs * (LastSequenceStage() + 1);
    // The low-power delay comes from bits 3-2: 0 adds 200 ms and 3 adds 800 ms.
    if ((control & POWER_MODE_MASK) == 2) period += (200 + 200 * ((control >> 2) & 3)) * 1000;
    return period;
}

std::int64_t Qm4730Model::NextSequenceUs() const {
    // The maximum time means a scheduler comparing times never reaches a sequence while the chip
    // is shut down.
    return ShutDown() ? std::numeric_limits<std::int64_t>::max() : nextSequenceUs_;
}

void Qm4730Model::DropBacklog(int keep) {
    // Only moves the schedule forward. Example: with keep 2, a 10 ms period, now at 1 s and the
    // next sequence at 0.5 s, the next sequence moves to 0.98 s.
    const std::int64_t earliest = nowUs_ - keep * SequencePeriodUs();
    if (nextSequenceUs_ < earliest) nextSequenceUs_ = earliest;
}

void Qm4730Model::RunSequence() {
    // The sequence runs at its scheduled end, not at nowUs_, so fingers are sampled at the time
    // the conversion would finish.
    const std::int64_t at = nextSequenceUs_;
    for (int s = 0; s <= LastSequenceStage(); ++s) UpdateStage(s, Convert(s, at));
    for (int s = LastSequenceStage() + 1; s < kStageCount; ++s) {
        // Stages outside the sequence lose their flags, so the status words show no stale touches;
        // their result registers keep their last values.
        stages_[s].high = stages_[s].low = stages_[s].proximity = false;
    }
    PublishStatus();
    MarkComplete();
    // Counting from the scheduled time rather than from now keeps the spacing even while a backlog
    // is caught up.
    nextSequenceUs_ = at + SequencePeriodUs();
}

std::uint16_t Qm4730Model::Setup(int stage, int offset) const {
    return regs_[SetupAddress(stage, offset)];
}

int Qm4730Model::Convert(int stage, std::int64_t timeUs) const {
    const std::uint16_t low = Setup(stage, CIN_LOW_SETUP);
    const std::uint16_t high = Setup(stage, CIN_HIGH_SETUP);
    int sum = kMidScale;
    for (int k = 0; k < kSensorCount; ++k) {
        // Sensors 0-6 take two bits each from CIN_LOW_SETUP and the rest take theirs from
        // CIN_HIGH_SETUP; other codes leave a sensor unconnected.
        const int code = k < 7 ? (low >> (2 * k)) & 3 : (high >> (2 * (k - 7))) & 3;
        // Strength is taken in thousandths of kTouchDelta.
        const int count = SensorBase(k) + kTouchDelta * fingers_.Strength(k, timeUs) / 1000;
        if (code == kPlusInput) sum += count;
        if (code == kMinusInput) sum -= count;
    }
    // Each AFE offset injects charge against its side; its swap bit turns it round.
    const std::uint16_t afe = Setup(stage, AFE_OFFSET);
    // Bits 14 and 15 of CIN_HIGH_SETUP disable the positive and negative offsets. Example: afe
    // 0x0305 with both enabled gives +5 - 3 = +2 offset steps.
    if ((high & 0x4000) == 0) sum += ((afe & 0x80) ? -1 : 1) * (afe & 0x7F) * kOffsetStep;
    if ((high & 0x8000) == 0) sum -= ((afe & 0x8000) ? -1 : 1) * ((afe >> 8) & 0x7F) * kOffsetStep;
    return std::clamp(sum + Noise(stage), 0, 65535);
}

int Qm4730Model::Noise(int stage) const {
    // The key mixes the seed, the stage and its sample count, so every conversion gets its own
    // noise, and the same seed reproduces it.
    const std::uint64_t key =
        (std::uint64_t{seed_} << 32) ^ (std::uint64_t(stage) << 24) ^ stages_[stage].samples;
    // Bits 15-14 of PWR_CONTROL pick the bias; spread 6 gives Mix % 13 - 6, a value from -6 to 6.
    const int spread = kNoiseByBias[regs_[PWR_CONTROL] >> 14];
    return static_cast<int>(Mix(key) % (2 * spread + 1)) - spread;
}

int Qm4730Model::MaxAverage(const StageState& s) const {
    return s.ambient + average(s.maxDeltas);
}
int Qm4730Model::MinAverage(const StageState& s) const {
    return s.ambient - average(s.minDeltas);
}

int Qm4730Model::MaxThreshold(int stage) const {
    const StageState& s = stages_[stage];
    // Bits 11-8 of SENSITIVITY set the high threshold and bits 3-0 the low one.
    return threshold(s.ambient, average(s.maxDeltas), (Setup(stage, SENSITIVITY) >> 8) & 0xF, 1);
}

int Qm4730Model::MinThreshold(int stage) const {
    const StageState& s = stages_[stage];
    return threshold(s.ambient, average(s.minDeltas), Setup(stage, SENSITIVITY) & 0xF, -1);
}

void Qm4730Model::UpdateStage(int stage, int result) {
    StageState& s = stages_[stage];
    s.conv = result;
    pushFront(s.fastFifo, clamp16(result));
    // Every eighth conversion, for example sample 8 or 16, feeds the fast FIFO's average into the
    // slow FIFO.
    if (++s.samples % s.fastFifo.size() == 0) pushFront(s.slowFifo, clamp16(average(s.fastFifo)));

    // The thresholds use the ambient from before this conversion; the ambient is moved only
    // afterwards.
    s.high = result > MaxThreshold(stage);
    s.low = result < MinThreshold(stage);
    // A touch's peak joins the adaptive offsets when the touch ends, within the clamps.
    if (s.high) {
        s.peakHigh = std::max(s.peakHigh, result - s.ambient);
    } else if (s.peakHigh > 0) {
        // Only a finished touch moves the adaptive offsets, so the thresholds stay put while the
        // touch lasts.
        pushFront(s.maxDeltas, std::min<int>(s.peakHigh, Setup(stage, OFFSET_HIGH_CLAMP)));
        s.peakHigh = 0;
    }
    if (s.low) {
        s.peakLow = std::max(s.peakLow, s.ambient - result);
    } else if (s.peakLow > 0) {
        pushFront(s.minDeltas, std::min<int>(s.peakLow, Setup(stage, OFFSET_LOW_CLAMP)));
        s.peakLow = 0;
    }
    // Proximity starts at an eighth of the average offset or the floor, whichever is larger: an
    // average of 200 gives 25, while 40 gives 5 and so the floor of 8.
    s.proximity = result > s.ambient + std::max(average(s.maxDeltas) / 8, kProximityFloor) ||
                  result < s.ambient - std::max(average(s.minDeltas) / 8, kProximityFloor);
    // TrackAmbient depends on the proximity just computed; Publish comes last so the registers
    // show the final state.
    TrackAmbient(stage);
    Publish(stage);
}

// The ambient follows the result by a sixteenth per conversion while nothing is near; a
// proximity that outlasts FP_PROXIMITY_RECAL sequences is taken as the new ambient.
void Qm4730Model::TrackAmbient(int stage) {
    StageState& s = stages_[stage];
    // With calibration off, the ambient freezes and the proximity count is neither advanced nor
    // reset.
    if ((regs_[STAGE_CAL_EN] & (1u << stage)) == 0) return;
    if (!s.proximity) {
        // The division truncates, so a gap under 16 counts never moves the ambient: 1010 against
        // 1000 adds nothing, while 1040 adds 2.
        s.ambient += (s.conv - s.ambient) / 16;
        s.proximitySequences = 0;
        return;
    }
    // Bits 9-0 give the sequence count; 0 turns the forced recalibration off.
    const int recal = regs_[AMB_COMP_CTRL2] & 0x3FF;
    if (recal > 0 && ++s.proximitySequences >= recal) {
        s.ambient = s.conv;
        // The peaks are dropped because they were measured from the old ambient.
        s.peakHigh = s.peakLow = 0;
        s.proximitySequences = 0;
    }
}

// Calibration converts every stage once, which completes them as a sequence does.
void Qm4730Model::RecalibrateAll() {
    // Every stage is converted here, but MarkComplete only flags those up to the last sequence
    // stage.
    for (int s = 0; s < kStageCount; ++s) Recalibrate(s);
    PublishStatus();
    MarkComplete();
}

void Qm4730Model::Recalibrate(int stage) {
    StageState& s = stages_[stage];
    const int result = Convert(stage, nowUs_);
    s.conv = result;
    s.ambient = result;
    // Filling both FIFOs with the result makes their averages and peak registers start at it.
    s.fastFifo.fill(clamp16(result));
    s.slowFifo.fill(clamp16(result));
    s.peakHigh = s.peakLow = 0;
    s.proximitySequences = 0;
    s.high = s.low = s.proximity = false;
    // Any learned touch peaks are thrown away; the offsets return to their setup values.
    ReloadOffsets(stage);
}

void Qm4730Model::ReloadOffsets(int stage) {
    // Filling every entry makes the average equal the setup value, which places the thresholds.
    stages_[stage].maxDeltas.fill(Setup(stage, OFFSET_HIGH));
    stages_[stage].minDeltas.fill(Setup(stage, OFFSET_LOW));
    Publish(stage);
}

void Qm4730Model::Publish(int stage) {
    const StageState& s = stages_[stage];
    auto put = [&](int offset, int value) { regs_[ResultAddress(stage, offset)] = clamp16(value); };
    put(CONV_DATA, s.conv);
    for (int i = 0; i < 8; ++i) put(FF_FIFO + i, s.fastFifo[i]);
    for (int i = 0; i < 8; ++i) put(SF_FIFO + i, s.slowFifo[i]);
    put(SF_AMB, s.ambient);
    put(FF_AVG, average(s.fastFifo));
    put(PEAK_DETECT, *std::max_element(s.fastFifo.begin(), s.fastFifo.end()));
    put(PEAK_DETECT + 1, *std::min_element(s.fastFifo.begin(), s.fastFifo.end()));
    // The FIFOs hold distances from the ambient, but the registers show absolute levels.
    for (int i = 0; i < 4; ++i) put(MAX_FIFO + i, s.ambient + s.maxDeltas[i]);
    put(MAX_AVG, MaxAverage(s));
    put(MAX_THRESHOLD, MaxThreshold(stage));
    // With no touch in progress this shows the ambient itself.
    put(MAX_TEMP, s.ambient + s.peakHigh);
    for (int i = 0; i < 4; ++i) put(MIN_FIFO + i, s.ambient - s.minDeltas[i]);
    put(MIN_AVG, MinAverage(s));
    put(MIN_THRESHOLD, MinThreshold(stage));
    put(MIN_TEMP, s.ambient - s.peakLow);
    put(UNUSED, 0);
    regs_[CDC_RESULT_S0 + stage] = clamp16(s.conv);
}

// The limit status bits of a stage show only while its interrupt is enabled; proximity is not
// gated.
void Qm4730Model::PublishStatus() {
    std::uint16_t low = 0;
    std::uint16_t high = 0;
    std::uint16_t proximity = 0;
    for (int s = 0; s < kStageCount; ++s) {
        low |= stages_[s].low ? 1u << s : 0;
        high |= stages_[s].high ? 1u << s : 0;
        proximity |= stages_[s].proximity ? 1u << s : 0;
    }
    regs_[STAGE_LOW_INT_STATUS] =
        static_cast<std::uint16_t>(low & regs_[STAGE_LOW_INT_EN] & kStageBits);
    regs_[STAGE_HIGH_INT_STATUS] =
        static_cast<std::uint16_t>(high & regs_[STAGE_HIGH_INT_EN] & kStageBits);
    regs_[PROXIMITY_STATUS] = proximity;
}

// The stages of a finished sequence set their complete bits, where enabled; the bits stay set
// until the host reads them.
void Qm4730Model::MarkComplete() {
    const auto completed = static_cast<std::uint16_t>(((2u << LastSequenceStage()) - 1) &
                                                      regs_[STAGE_COMPLETE_INT_EN] & kStageBits);
    regs_[STAGE_COMPLETE_INT_STATUS] |= completed;
    completedSinceRead_ |= completed;
}

std::uint16_t Qm4730Model::ReadForHost(std::uint16_t address) {
    // The value is read before clearing, so the host sees the bits that were set.
    const std::uint16_t value = Read(address);
    // The modulo means an aliased address clears the status as well.
    if (address % kRegisterCount == STAGE_COMPLETE_INT_STATUS) {
        regs_[STAGE_COMPLETE_INT_STATUS] &= static_cast<std::uint16_t>(~completedSinceRead_);
        completedSinceRead_ = 0;
    }
    return value;
}

void Qm4730Model::Reschedule(bool wasShutDown) {
    if (ShutDown()) return;
    const std::int64_t soonest = nowUs_ + SequencePeriodUs();
    // Leaving shutdown starts one period from now. Otherwise the earlier time is kept, so a
    // shorter period takes effect at once without delaying a sequence that is already due.
    nextSequenceUs_ = wasShutDown ? soonest : std::min(nextSequenceUs_, soonest);
}

void Qm4730Model::Write(std::uint16_t address, std::uint16_t value) {
    address %= kRegisterCount;
    if (!IsWritable(address)) return;
    if (address == PWR_CONTROL && (value & SW_RESET)) {
        // The rest of the written value is discarded.
        LoadInitialValues();
        return;
    }
    if (address == AMB_COMP_CTRL0) {
        // The command bits are never stored, so reading the register shows them as 0.
        regs_[address] = value & ~(FORCE_CAL | CONV_RESET);
        if (value & FORCE_CAL) RecalibrateAll();
        if (value & CONV_RESET) nextSequenceUs_ = nowUs_ + SequencePeriodUs();
        return;
    }
    Poke(address, value);
    if (address >= STAGE_SETUP_BASE) {
        const int offset = (address - STAGE_SETUP_BASE) % kSetupRegisters;
        if (offset == OFFSET_LOW || offset == OFFSET_HIGH) {
            // Changing a stage's OFFSET_LOW or OFFSET_HIGH setup discards that stage's learned
            // offsets.
            ReloadOffsets((address - STAGE_SETUP_BASE) / kSetupRegisters);
        }
    }
}

void Qm4730Model::Poke(std::uint16_t address, std::uint16_t value) {
    address %= kRegisterCount;
    // The power state must be taken before the store, so Reschedule can tell whether the chip was
    // shut down.
    const bool wasShutDown = ShutDown();
    regs_[address] = value;
    // A complete status stored as it is stays until conversions set its bits again.
    if (address == STAGE_COMPLETE_INT_STATUS) completedSinceRead_ = 0;
    if (address == PWR_CONTROL) Reschedule(wasShutDown);
}

}  // namespace simboard
