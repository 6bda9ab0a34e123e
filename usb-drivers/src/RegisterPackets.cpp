/*
 * Converts between the 64-byte packets of the register access request and RegisterAccess or
 * ReadReply values, following the byte layout described in the header.
 */
#include "RegisterPackets.h"

#include <cstring>

namespace simboard {

RegisterAccess DecodeRegisterWrite(const std::uint8_t* packet) {
    RegisterAccess access;
    // Example: byte 60 = 0x12 and byte 61 = 0x85 give address 0x125 in the chip space.
    access.address = static_cast<std::uint16_t>((packet[60] & 0x3F) << 4 | (packet[61] & 0x0F));
    access.chipSpace = (packet[61] & 0x80) != 0;
    access.value = static_cast<std::uint16_t>(packet[62] << 8 | packet[63]);
    return access;
}

RegisterAccess DecodeRegisterRead(std::int32_t requestValue) {
    RegisterAccess access;
    access.address = static_cast<std::uint16_t>(requestValue & 0x3FF);
    // Five bits allow 0-31; the count is not limited to kMaxReadCount here.
    access.count = (requestValue >> 10) & 0x1F;
    access.chipSpace = (requestValue & 0x8000) != 0;
    return access;
}

void EncodeReadReply(const ReadReply& reply, std::uint8_t* packet) {
    std::memset(packet, 0, kPacketSize);
    packet[0] = static_cast<std::uint8_t>(reply.echo & 0xFF);
    // The offset fills bits 7-2 and echo bits 9-8 fill bits 1-0.
    packet[1] = static_cast<std::uint8_t>((reply.dataOffset & 0x3F) << 2 | ((reply.echo >> 8) & 3));
    packet[2] = reply.status;
    int at = reply.dataOffset;
    for (const std::uint16_t word : reply.words) {
        // Stops when a word's low byte would fall past byte 63; from offset 4, at most 30 words
        // fit.
        if (at + 1 >= kPacketSize) break;
        packet[at] = static_cast<std::uint8_t>(word >> 8);
        packet[at + 1] = static_cast<std::uint8_t>(word & 0xFF);
        at += 2;
    }
}

}  // namespace simboard
