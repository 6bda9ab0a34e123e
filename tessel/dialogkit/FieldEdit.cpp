/*
 * Applies single-field and low-bit edits as read-modify-write, and writes nothing when the read
 * delivers no value.
 */
#include "FieldEdit.h"

#include <array>

namespace tessel {

bool WriteField(int address, RegisterSpace space, Field field, std::int32_t fieldValue) {
    const auto read = ReadRegister(address, space);
    if (!read) return false;
    WriteRegister(address, PutField(*read, field, fieldValue), space);
    return true;
}

bool WriteChipLowBits(int address, std::span<const bool> states) {
    const auto read = ReadChipRegister(address);
    if (!read) return false;
    std::array<std::int16_t, 16> bits{};
    WordToBits(*read, bits);
    // States beyond 16 are ignored: with 20 states only bits 0 to 15 are replaced.
    for (std::size_t k = 0; k < states.size() && k < bits.size(); ++k) bits[k] = states[k] ? 1 : 0;
    WriteRegister(address, BitsToWord(bits), ChipSpace);
    return true;
}

}  // namespace tessel
