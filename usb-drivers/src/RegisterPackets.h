#pragma once
// The 64-byte packets of vendor request 0xDD as the board firmware takes and answers them.
//
// Write (host to device): byte 60 holds address bits 9-4, byte 61 the register space in bit 7
// and address bits 3-0, bytes 62-63 the value, high byte first.
// Read (device to host): the request's value holds the address (bits 9-0), the count (bits
// 14-10) and the space (bit 15). The reply echoes the address in byte 0 (bits 7-0) and byte 1
// (bits 1-0), gives the data offset in byte 1 (bits 7-2), the ReplyStatus in byte 2 and the
// words, high byte first, from the offset on.

#include <cstdint>
#include <vector>

namespace simboard {

inline constexpr std::uint8_t REQUEST_REGISTER_ACCESS = 0xDD;
inline constexpr std::uint8_t REQUEST_EEPROM_READ = 0xE2;
inline constexpr std::uint8_t REQUEST_EEPROM_WRITE = 0xE5;
inline constexpr int kPacketSize = 64;
inline constexpr int kMaxReadCount = 28;
// Where the firmware puts the first data word of a read reply.
inline constexpr int kReplyDataOffset = 4;

struct RegisterAccess {
    std::uint16_t address = 0;
    bool chipSpace = false;
    int count = 1;            // reads only
    std::uint16_t value = 0;  // writes only
};

RegisterAccess DecodeRegisterWrite(const std::uint8_t* packet);
RegisterAccess DecodeRegisterRead(std::int32_t requestValue);

struct ReadReply {
    std::uint16_t echo = 0;
    int dataOffset = kReplyDataOffset;
    std::uint8_t status = 0;
    std::vector<std::uint16_t> words;
};

// Fills all 64 bytes; words that would lie past the packet are left out.
void EncodeReadReply(const ReadReply& reply, std::uint8_t* packet);

}  // namespace simboard
