#pragma once
// Register access to the evaluation board: every exchange after the bring-up is one vendor
// request 0xDD carrying a 64-byte packet (UsbTransfer.h). A failed transfer never returns to the
// caller: it shows "USB communication failed" and ends the program.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tessel {

enum RegisterSpace : int { BoardSpace = 0, ChipSpace = 1 };

// The most registers one read carries (56 data bytes of the 64-byte packet).
inline constexpr int kMaxReadCount = 28;

void WriteRegister(int address, std::int32_t value, RegisterSpace space);

// Reads count (1 to 28) registers from address on into values[0..count-1] and hands back the
// reply's status byte. True when the values were stored; a reply that echoes another address,
// or whose data would lie outside the packet, stores nothing. Every read waits 5 ms first.
bool ReadRegisters(int address, int count, RegisterSpace space, int requestIndex,
                   std::int16_t& replyStatus, std::span<std::int32_t> values);
// Reads values.size() registers (RequestIndex 0) for a caller that has no use for the status.
bool ReadRegisters(int address, RegisterSpace space, std::span<std::int32_t> values);
// One register (count 1, RequestIndex 0); nothing when the reply delivered no value.
std::optional<std::int32_t> ReadRegister(int address, RegisterSpace space);

// While one lives, a read's 5 ms wait counts from the board's last transfer (or from the end
// of a wait since), so that what the program does between two reads, showing a record and
// yielding to the events, happens inside the wait instead of adding to it. The board still
// sees its 5 ms; a reading loop keeps pace with the records the board captures.
class PacedReads {
public:
    PacedReads();
    ~PacedReads();
    PacedReads(const PacedReads&) = delete;
    PacedReads& operator=(const PacedReads&) = delete;
};

std::int32_t BitsToWord(const std::array<std::int16_t, 16>& bits);
void WordToBits(std::int32_t value, std::array<std::int16_t, 16>& bits);

// Writes the mode word to MODE_SELECT until the firmware reads it back; returns the
// ReplyStatus of the last read. Between tries the window's events run (a caller must expect
// its own handlers there). A firmware that has not taken the word after about a second is
// given up: the user is told that the board did not enter the mode, and nothing is returned.
// A caller whose purpose can go while the events run passes wanted: once it answers false
// after the events, the handshake ends at once, telling nothing and returning nothing.
std::optional<std::int16_t> ModeHandshake(int modeWord, const std::function<bool()>& wanted = {});
// What the user is told when the firmware did not take the mode word.
std::string ModeNotTakenMessage(int modeWord);
// One read of board registers whose words are discarded; returns its ReplyStatus.
std::int16_t StatusPoll(int firstRegister, int count);
// Reads one captured record from RESULT_WINDOW in the given pieces (record order); returns
// the ReplyStatus of the last piece.
std::int16_t RecordRead(std::span<const int> pieces, std::span<std::int32_t> record);
// A read of PART_ID whose result is discarded: tells the firmware that the stream stopped.
void StreamBreak();

}  // namespace tessel
