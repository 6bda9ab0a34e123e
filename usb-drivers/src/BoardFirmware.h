#pragma once
// The board firmware: its own registers (BoardSpace), the mode words and stage selections of
// MODE_SELECT, and the records it captures into RESULT_WINDOW at the end of each conversion
// sequence. A record read in pieces (RequestIndex 1) is served from one snapshot taken by its
// first piece; the piece that reaches the record's end consumes it, and with it the go
// commands it carried.

#include <array>
#include <cstdint>
#include <vector>

#include "Fingers.h"
#include "GoCommands.h"
#include "Qm4730Model.h"
#include "Records.h"

namespace simboard {

namespace board {
inline constexpr std::uint16_t FIRMWARE_REVISION = 1;
inline constexpr std::uint16_t BUTTON_REGISTER = 2;
inline constexpr std::uint16_t SLIDER_REGISTER = 3;
inline constexpr std::uint16_t SCROLL_SETTING = 4;
inline constexpr std::uint16_t BOARD_TYPE = 6;
inline constexpr std::uint16_t BOARD_CONTROL = 7;
inline constexpr std::uint16_t SERIAL_INTERFACE = 8;
inline constexpr std::uint16_t ITEM_RESOLUTION = 9;
inline constexpr std::uint16_t MODE_SELECT = 10;
inline constexpr std::uint16_t RESULT_WINDOW = 11;
inline constexpr int kResultWindowSize = 39;
inline constexpr std::uint16_t NUMBER_OF_POSITIONS = 60;
inline constexpr std::uint16_t WEIGHT_FACTOR = 61;
inline constexpr std::uint16_t DISPLACEMENT_FACTOR = 62;
inline constexpr std::uint16_t DISPLACEMENT_OFFSET = 63;
inline constexpr std::uint16_t POSITION_RATIO = 64;

inline constexpr std::uint16_t RESET_REGISTERS = 1u << 0;
inline constexpr std::uint16_t THRESHOLD_MODE = 1u << 1;
inline constexpr std::uint16_t COMPACT_RECORD = 1u << 15;

inline constexpr std::uint16_t MODE_CDC_CONVERTER = 0x0F00;
inline constexpr std::uint16_t MODE_DEMO = 0x0D00;
inline constexpr std::uint16_t MODE_SLIDER = 0x0B00;
inline constexpr std::uint16_t MODE_JOYPAD = 0x0A00;
}  // namespace board

struct FirmwareIdentity {
    std::uint16_t boardType = 1;
    std::uint16_t firmwareRevision = 0x41;
    std::uint16_t serialInterface = 0x0004;
};

class BoardFirmware {
public:
    BoardFirmware(Qm4730Model& chip, const Fingers& fingers) : chip_(chip), fingers_(fingers) {}

    void PowerUp(const FirmwareIdentity& identity);

    // Reads count registers from address on; RequestIndex 1 reads the captured record.
    std::vector<std::uint16_t> Read(std::uint16_t address, int count, int requestIndex,
                                    std::int64_t nowUs);
    void Write(std::uint16_t address, std::uint16_t value);
    // ReplyStatus: 1 while a captured record waits that the program has not read.
    std::uint8_t ReplyStatus() const { return capturedSeq_ > consumedSeq_ ? 1 : 0; }
    // The end of a conversion sequence: captures the mode's record when it is due.
    void OnSequence(std::int64_t timeUs);

    // Writes of MODE_SELECT to ignore (-1: all); a power-up (a download) keeps the count.
    void IgnoreModeWrites(int count) { ignoredModeWrites_ = count; }

    std::uint16_t Peek(std::uint16_t address, std::int64_t nowUs) const;
    void Poke(std::uint16_t address, std::uint16_t value);

private:
    void TakeMode(std::uint16_t word);
    int RecordLengthOfMode() const;
    SliderParameters CurrentSliderParameters() const;
    CommandSettings CurrentCommandSettings() const;
    std::vector<std::uint16_t> ReadRecord(int first, int count);

    Qm4730Model& chip_;
    const Fingers& fingers_;
    GoCommands commands_;
    std::array<std::uint16_t, 0x400> regs_{};
    RecordKind kind_ = RecordKind::kNone;
    int stage_ = 0;
    std::uint32_t capturedSeq_ = 0;
    std::uint32_t consumedSeq_ = 0;
    // The button and slider words of the record in RESULT_WINDOW and of the snapshot (0 for
    // records that carry none).
    std::uint16_t carriedButtons_ = 0;
    std::uint16_t carriedSlider_ = 0;
    std::uint16_t snapshotButtons_ = 0;
    std::uint16_t snapshotSlider_ = 0;
    std::vector<std::uint16_t> snapshot_;
    std::uint32_t snapshotSeq_ = 0;
    bool snapshotOpen_ = false;
    std::uint32_t lastStatus_ = 0;
    int ignoredModeWrites_ = 0;
};

}  // namespace simboard
