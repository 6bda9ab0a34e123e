/*
 * Models the board firmware's register file. PowerUp loads defaults, Write applies the firmware's
 * rules for board control, the interface pins, mode selection and stored settings, while Poke and
 * Peek bypass those rules. After each chip sequence, OnSequence feeds the command logic and, when
 * a mode is set and capture is due, builds a record into the result window and counts it in
 * capturedSeq_. Host reads of that window with request index 1 go through ReadRecord, which
 * snapshots the record and, once a read reaches its end, reports the delivered words and advances
 * consumedSeq_. TakeMode lines the two counters up, so a new mode starts with nothing pending.
 */
#include "BoardFirmware.h"

#include <algorithm>
#include <bit>

namespace simboard {

using namespace board;

namespace {

// Write stores a plain register only inside these two ranges. BOARD_TYPE is excluded, so a host
// write leaves the identity as powered up; writes to any other address are dropped.
bool isStored(std::uint16_t address) {
    return (address >= SCROLL_SETTING && address <= RESULT_WINDOW + kResultWindowSize - 1 &&
            address != BOARD_TYPE) ||
           (address >= NUMBER_OF_POSITIONS && address <= POSITION_RATIO);
}

// What SERIAL_INTERFACE holds beside the address pins of an I2C interface that had none.
constexpr std::uint16_t kI2cMarker = 0x0004;

// Joins the two 16-bit interrupt status registers, with the high one in the upper half; non-zero
// means some stage is flagged.
std::uint32_t chipStatus(const Qm4730Model& chip) {
    return chip.Read(chip::STAGE_LOW_INT_STATUS) |
           std::uint32_t{chip.Read(chip::STAGE_HIGH_INT_STATUS)} << 16;
}

}  // namespace

void BoardFirmware::PowerUp(const FirmwareIdentity& identity) {
    regs_.fill(0);
    regs_[FIRMWARE_REVISION] = identity.firmwareRevision;
    regs_[BOARD_TYPE] = identity.boardType;
    regs_[SERIAL_INTERFACE] = identity.serialInterface;
    // Type 1 boards start with scroll setting 8, any other type with 500.
    regs_[SCROLL_SETTING] = identity.boardType == 1 ? 8 : 500;
    regs_[ITEM_RESOLUTION] = 4;
    // The slider registers take SliderParameters' defaults, so CurrentSliderParameters returns
    // those values until a host writes them.
    const SliderParameters defaults;
    regs_[NUMBER_OF_POSITIONS] = static_cast<std::uint16_t>(defaults.positions);
    regs_[WEIGHT_FACTOR] = static_cast<std::uint16_t>(defaults.weight);
    regs_[DISPLACEMENT_FACTOR] = static_cast<std::uint16_t>(defaults.displacementFactor);
    regs_[DISPLACEMENT_OFFSET] = static_cast<std::uint16_t>(defaults.displacementOffset);
    regs_[POSITION_RATIO] = static_cast<std::uint16_t>(defaults.positionRatio);
    kind_ = RecordKind::kNone;
    stage_ = 0;
    // Both counters restart at 0, so no record counts as waiting.
    capturedSeq_ = consumedSeq_ = 0;
    commands_.Reset();
    carriedButtons_ = carriedSlider_ = 0;
    snapshot_.clear();
    snapshotOpen_ = false;
    lastStatus_ = 0;
}

SliderParameters BoardFirmware::CurrentSliderParameters() const {
    // DISPLACEMENT_OFFSET is signed; the others are plain counts.
    return {regs_[NUMBER_OF_POSITIONS], regs_[WEIGHT_FACTOR], regs_[DISPLACEMENT_FACTOR],
            static_cast<std::int16_t>(regs_[DISPLACEMENT_OFFSET]), regs_[POSITION_RATIO]};
}

CommandSettings BoardFirmware::CurrentCommandSettings() const {
    CommandSettings settings;
    settings.boardType = regs_[BOARD_TYPE];
    settings.buttonsCarried = CarriesButtonWord(kind_);
    settings.sliderCarried = CarriesSliderWord(kind_, regs_[BOARD_TYPE]);
    settings.joyPad = kind_ == RecordKind::kJoyPad;
    settings.scrollSetting = regs_[SCROLL_SETTING];
    settings.itemResolution = regs_[ITEM_RESOLUTION];
    settings.boardControl = regs_[BOARD_CONTROL];
    settings.positions = regs_[NUMBER_OF_POSITIONS];
    return settings;
}

int BoardFirmware::RecordLengthOfMode() const {
    return RecordLength(kind_, regs_[BOARD_TYPE]);
}

std::uint16_t BoardFirmware::Peek(std::uint16_t address, std::int64_t nowUs) const {
    // The address is wrapped into the register file, so any 16-bit address is accepted.
    address %= regs_.size();
    if (address == BUTTON_REGISTER) return commands_.ButtonWord(fingers_.ButtonWord(nowUs));
    if (address == SLIDER_REGISTER) {
        return commands_.SliderWord(fingers_.SliderWord(nowUs), CurrentCommandSettings());
    }
    return regs_[address];
}

void BoardFirmware::Poke(std::uint16_t address, std::uint16_t value) {
    regs_[address % regs_.size()] = value;
}

std::vector<std::uint16_t> BoardFirmware::Read(std::uint16_t address, int count, int requestIndex,
                                               std::int64_t nowUs) {
    const int first = address - RESULT_WINDOW;
    // Only request index 1 with a start inside the result window uses the snapshot; any other read
    // of the same addresses sees the live registers.
    if (requestIndex == 1 && first >= 0 && first < kResultWindowSize) {
        return ReadRecord(first, count);
    }
    std::vector<std::uint16_t> words;
    // Addresses past the end wrap, because Peek takes them modulo the register count.
    for (int i = 0; i < count; ++i) words.push_back(Peek(address + i, nowUs));
    return words;
}

// A read that starts at the record's first word takes a fresh snapshot; later pieces are
// served from it, and the piece that reaches the record's end consumes the record.
std::vector<std::uint16_t> BoardFirmware::ReadRecord(int first, int count) {
    // A read that skips word 0 while no snapshot is open also takes a snapshot, so a host that
    // starts mid-record still gets words from one record.
    if (first == 0 || !snapshotOpen_) {
        snapshot_.assign(regs_.begin() + RESULT_WINDOW,
                         regs_.begin() + RESULT_WINDOW + kResultWindowSize);
        snapshotSeq_ = capturedSeq_;
        snapshotButtons_ = carriedButtons_;
        snapshotSlider_ = carriedSlider_;
        snapshotOpen_ = true;
    }
    std::vector<std::uint16_t> words;
    for (int i = first; i < first + count; ++i) {
        words.push_back(i < kResultWindowSize ? snapshot_[i] : 0);
    }
    // Example: a 10-word record read as words 0-5 and then 6-9; the first read snapshots, and the
    // second reaches 10 and closes the snapshot.
    if (first + count >= RecordLengthOfMode()) {
        // Delivered runs only for a record newer than the last one consumed, so reading the same
        // record again does not report its words twice.
        if (snapshotSeq_ > consumedSeq_) commands_.Delivered(snapshotButtons_, snapshotSlider_);
        consumedSeq_ = std::max(consumedSeq_, snapshotSeq_);
        snapshotOpen_ = false;
    }
    return words;
}

void BoardFirmware::Write(std::uint16_t address, std::uint16_t value) {
    address %= regs_.size();
    switch (address) {
        case BOARD_CONTROL:
            // RESET_REGISTERS acts as a command: it reloads the chip's initial values and is never
            // stored.
            regs_[address] = value & ~RESET_REGISTERS;
            if (value & RESET_REGISTERS) chip_.LoadInitialValues();
            return;
        case SERIAL_INTERFACE:
            // Only the address pins of an I2C interface can be changed, and the interface stays
            // I2C: with both pins low and no other bit it would read as SPI.
            if (regs_[address] != 0 && regs_[address] != 0xFFFF) {
                // Example: stored 0x0004 with value 2 gives 0x0006. Stored 0x0001 with value 0
                // would give 0, so kI2cMarker is stored instead.
                const auto updated =
                    static_cast<std::uint16_t>((regs_[address] & ~3u) | (value & 3u));
                regs_[address] = updated != 0 ? updated : kI2cMarker;
            }
            return;
        case MODE_SELECT:
            // A positive count skips that many writes; a negative count never runs down, so every
            // write is skipped. A skipped write leaves MODE_SELECT and the record kind unchanged.
            if (ignoredModeWrites_ != 0) {
                if (ignoredModeWrites_ > 0) --ignoredModeWrites_;
                return;
            }
            TakeMode(value);
            return;
        default:
            if (isStored(address)) regs_[address] = value;
    }
}

void BoardFirmware::TakeMode(std::uint16_t word) {
    // Stored as written, even a word that selects no record.
    regs_[MODE_SELECT] = word;
    switch (word) {
        case MODE_CDC_CONVERTER:
            kind_ = RecordKind::kConverter;
            break;
        case MODE_DEMO:
            kind_ = RecordKind::kDemo;
            break;
        case MODE_SLIDER:
            kind_ = RecordKind::kSlider;
            break;
        case MODE_JOYPAD:
            kind_ = RecordKind::kJoyPad;
            break;
        default:
            if ((word & 0x0FFF) == 0) {
                kind_ = RecordKind::kNone;
                break;
            }
            // For a word that reaches this branch with low bits 0x0028, stage_ becomes 3, the
            // lowest set bit; higher set bits are ignored.
            kind_ = (word & COMPACT_RECORD) ? RecordKind::kCompactStage : RecordKind::kStage;
            stage_ = std::countr_zero(static_cast<unsigned>(word & 0x0FFF));
    }
    // A new mode starts with nothing waiting, neither a record nor a go command.
    consumedSeq_ = capturedSeq_;
    commands_.DropWaiting();
    snapshotOpen_ = false;
}

// Continuous capture takes every sequence; threshold capture takes the sequences where a stage
// is beyond a threshold, and the first one after, so that the release is seen too, and those
// where a go command still waits for its record.
void BoardFirmware::OnSequence(std::int64_t timeUs) {
    const std::uint16_t buttons = fingers_.ButtonWord(timeUs);
    const std::uint16_t slider = fingers_.SliderWord(timeUs);
    const CommandSettings settings = CurrentCommandSettings();
    // The command logic sees every sequence, even when no mode is set or capture is not due.
    commands_.OnSequence(timeUs, buttons, slider, settings);
    const std::uint32_t status = chipStatus(chip_);
    const bool due = (regs_[BOARD_CONTROL] & THRESHOLD_MODE) == 0 || status != 0 ||
                     lastStatus_ != 0 || commands_.Waiting();
    lastStatus_ = status;
    if (kind_ == RecordKind::kNone || !due) return;
    const CaptureSource source{chip_, commands_.ButtonWord(buttons),
                               commands_.SliderWord(slider, settings), settings.boardType,
                               CurrentSliderParameters()};
    const std::vector<std::uint16_t> record = BuildRecord(kind_, stage_, source);
    std::copy(record.begin(), record.end(), regs_.begin() + RESULT_WINDOW);
    // A word the record kind does not carry is kept as 0, so Delivered reports nothing for it.
    carriedButtons_ = settings.buttonsCarried ? source.buttonWord : 0;
    carriedSlider_ = settings.sliderCarried ? source.sliderWord : 0;
    // Counts only captured records; capturedSeq_ above consumedSeq_ means a record is waiting to
    // be read.
    ++capturedSeq_;
}

}  // namespace simboard
