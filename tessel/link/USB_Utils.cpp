/*
 * Implements register access to the board through one vendor request that shares the 64-byte
 * UsbBuffer in both directions. A write packs address, space and value into the buffer's last four
 * bytes. A read packs address, count and space into the request's value, then parses the address
 * echo, status byte and data offset out of the same buffer. Every transfer passes through
 * VendorRequest, which ends the program on failure and marks the pacing reference that PacedReads
 * relies on. ModeHandshake, StatusPoll, RecordRead and StreamBreak are built from WriteRegister
 * and ReadRegisters.
 */
#include "USB_Utils.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "BoardRegisters.h"
#include "ChipRegisters.h"
#include "Platform.h"
#include "UsbLibrary.h"
#include "UsbTransfer.h"

namespace tessel {

// A reply overwrites whatever the last write packed here.
std::array<std::uint8_t, 64> UsbBuffer{};
// Stays 0 until the bring-up connects a board.
std::int32_t BoardHandle = 0;

namespace {

// A firmware that never takes a mode word would otherwise hold the window for ever.
constexpr int kHandshakeLimitMs = 1000;
constexpr int kReadWaitMs = 5;
constexpr int kHandshakeWaitMs = 50;

// Marked noreturn, so callers treat this path as final and need no return value after it.
[[noreturn]] void communicationFailed() {
    platform::MsgBox("USB communication failed", platform::kCritical, "Error!");
    platform::EndProgram(1);
}

[[noreturn]] void countLimitExceeded() {
    platform::MsgBox("You cannot read more than 28 registers.\nProgram will end.",
                     platform::kExclamation, platform::kProgramTitle);
    platform::EndProgram(1);
}

// Bits 0-9 hold the address, bits 10-14 the count and bit 15 the space. For example, address
// 0x123, count 4 and ChipSpace give 0x123 + 0x1000 + 0x8000 = 0x9123.
int requestValue(int address, int count, RegisterSpace space) {
    return (address & 0x3FF) + ((count & 0x1F) << 10) + ((space & 1) << 15);
}

// The PacedReads alive.
int pacedReads = 0;

}  // namespace

// The stretch's first read waits 5 ms from its start, as a read outside would.
PacedReads::PacedReads() {
    // A counter rather than a flag, so nested PacedReads keep reads paced until the last one is
    // destroyed.
    ++pacedReads;
    platform::MarkPaced();
}

PacedReads::~PacedReads() {
    --pacedReads;
}

void VendorRequest(std::uint8_t request, std::int32_t value, std::uint16_t index,
                   std::uint8_t direction) {
    // No loaded library is handled as a failed transfer.
    const platform::UsbFunctions* usb = platform::UsbLibrary::Functions();
    if (usb == nullptr) communicationFailed();
    const std::int16_t result =
        usb->Vendor_Request(BoardHandle, request, value, index, direction,
                            static_cast<std::int32_t>(UsbBuffer.size()), UsbBuffer.data());
    // Marked before the result check, so the next paced wait counts from this transfer.
    platform::MarkPaced();
    if (result != 0) communicationFailed();
}

void WriteRegister(int address, std::int32_t value, RegisterSpace space) {
    // Address 0x2A5 in ChipSpace with value 0x1234 packs as 0x2A, 0x85, 0x12, 0x34; only 10
    // address bits and 16 value bits reach the board.
    UsbBuffer[60] = static_cast<std::uint8_t>((address >> 4) & 0x3F);
    UsbBuffer[61] = static_cast<std::uint8_t>(((space & 1) << 7) | (address & 0x0F));
    UsbBuffer[62] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    UsbBuffer[63] = static_cast<std::uint8_t>(value & 0xFF);
    VendorRequest(REQUEST_REGISTER_ACCESS, 0, 64, kHostToDevice);
}

bool ReadRegisters(int address, int count, RegisterSpace space, int requestIndex,
                   std::int16_t& replyStatus, std::span<std::int32_t> values) {
    // Checked before the lower bound, so an oversized count ends the program even when values is
    // empty.
    if (count > kMaxReadCount) countLimitExceeded();
    if (count < 1) return false;
    if (pacedReads > 0) {
        platform::WaitPaced(kReadWaitMs);
    } else {
        platform::Sleep(kReadWaitMs);
    }
    VendorRequest(REQUEST_REGISTER_ACCESS, requestValue(address, count, space),
                  static_cast<std::uint16_t>(requestIndex), kDeviceToHost);
    // The status is handed back even when the echo check below rejects the data.
    replyStatus = UsbBuffer[2];

    // The echo's low 8 bits are in byte 0 and bits 8-9 are in byte 1's low two bits; byte 1's
    // upper six bits give the data's byte offset.
    const int echo = ((UsbBuffer[1] & 0x03) << 8) | UsbBuffer[0];
    if (echo != (address & 0x3FF)) return false;
    const int offset = UsbBuffer[1] >> 2;
    // Words past the packet's end would be read from outside it: take none of the reply.
    if (offset + 2 * count > static_cast<int>(UsbBuffer.size())) return false;
    // A values span shorter than count takes only its first words, while the packet bound above
    // still uses the full count.
    const int stored = std::min(count, static_cast<int>(values.size()));
    for (int k = 0; k < stored; ++k)
        values[k] = UsbBuffer[offset + 2 * k] * 256 + UsbBuffer[offset + 2 * k + 1];
    return true;
}

bool ReadRegisters(int address, RegisterSpace space, std::span<std::int32_t> values) {
    std::int16_t replyStatus = 0;
    // An empty span gives count 0 and returns false; more than 28 ends the program.
    return ReadRegisters(address, static_cast<int>(values.size()), space, 0, replyStatus, values);
}

std::optional<std::int32_t> ReadRegister(int address, RegisterSpace space) {
    std::array<std::int32_t, 1> value{0};
    if (!ReadRegisters(address, space, value)) return std::nullopt;
    return value[0];
}

std::int32_t BitsToWord(const std::array<std::int16_t, 16>& bits) {
    std::int32_t word = 0;
    for (int i = 0; i < 16; ++i) word += bits[i] * (1 << i);
    return word;
}

void WordToBits(std::int32_t value, std::array<std::int16_t, 16>& bits) {
    for (int i = 0; i < 16; ++i) bits[i] = static_cast<std::int16_t>((value >> i) & 1);
}

std::string ModeNotTakenMessage(int modeWord) {
    char word[8];
    // Masked to 16 bits and zero-padded: mode word 3 shows as "0003".
    std::snprintf(word, sizeof word, "%04X", static_cast<unsigned>(modeWord & 0xFFFF));
    return std::string("The board did not enter mode 0x") + word +
           ": its firmware did not take the mode word within a second.";
}

std::optional<std::int16_t> ModeHandshake(int modeWord, const std::function<bool()>& wanted) {
    // The deadline is fixed before the first try and checked only after a mismatch, so every
    // started try completes. Each try takes at least the 50 ms sleep.
    const std::int64_t givingUp = platform::NowMs() + kHandshakeLimitMs;
    std::array<std::int32_t, 1> readBack{0};
    std::int16_t replyStatus = 0;
    for (;;) {
        WriteRegister(board::MODE_SELECT, modeWord, BoardSpace);
        platform::Sleep(kHandshakeWaitMs);
        // The result is ignored; a reply that stores nothing leaves readBack with its previous
        // value.
        ReadRegisters(board::MODE_SELECT, 1, BoardSpace, 0, replyStatus, readBack);
        if (readBack[0] == modeWord) return replyStatus;
        if (platform::NowMs() >= givingUp) break;
        // The window stays responsive while the firmware keeps refusing.
        platform::DoEvents();
        // What the handshake was for has gone meanwhile: no more tries and nothing to tell.
        if (wanted && !wanted()) return std::nullopt;
    }
    // Every transfer succeeded: no communication failure, the window goes on.
    platform::MsgBox(ModeNotTakenMessage(modeWord), platform::kExclamation);
    return std::nullopt;
}

// The buffer is sized for the largest count allowed, so any accepted count fits.
std::int16_t StatusPoll(int firstRegister, int count) {
    std::array<std::int32_t, kMaxReadCount> discarded{};
    std::int16_t replyStatus = 0;
    ReadRegisters(firstRegister, count, BoardSpace, 0, replyStatus, discarded);
    return replyStatus;
}

// Pieces are read back to back from consecutive window offsets with RequestIndex 1. For example,
// pieces {28, 10} read 28 words at RESULT_WINDOW and 10 at RESULT_WINDOW+28. Words past the
// record's end are still requested, but the clamped subspan drops them.
std::int16_t RecordRead(std::span<const int> pieces, std::span<std::int32_t> record) {
    std::int16_t replyStatus = 0;
    std::size_t word = 0;
    for (const int count : pieces) {
        const std::size_t room = word < record.size() ? record.size() - word : 0;
        ReadRegisters(board::RESULT_WINDOW + static_cast<int>(word), count, BoardSpace, 1,
                      replyStatus, record.subspan(std::min(word, record.size()), room));
        word += static_cast<std::size_t>(count);
    }
    return replyStatus;
}

void StreamBreak() {
    std::array<std::int32_t, 1> discarded{};
    std::int16_t replyStatus = 0;
    ReadRegisters(chip::PART_ID, 1, ChipSpace, 0, replyStatus, discarded);
}

}  // namespace tessel
