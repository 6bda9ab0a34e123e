#pragma once
// The way the windows change a register: read it, change one field, write it. A read whose
// reply delivered no value writes nothing, so an edit never merges into a value the board did
// not give.

#include <cstdint>
#include <optional>
#include <span>

#include "ChipRegisters.h"
#include "USB_Utils.h"

namespace tessel {

inline std::optional<std::int32_t> ReadChipRegister(int address) {
    return ReadRegister(address, ChipSpace);
}
inline std::optional<std::int32_t> ReadBoardRegister(int address) {
    return ReadRegister(address, BoardSpace);
}

// Read-modify-write of one field; the write happens also when the value is unchanged.
// False when the read delivered nothing and so nothing was written.
bool WriteField(int address, RegisterSpace space, Field field, std::int32_t fieldValue);
inline bool WriteChipField(int address, Field field, std::int32_t fieldValue) {
    return WriteField(address, ChipSpace, field, fieldValue);
}
inline bool WriteBoardField(int address, Field field, std::int32_t fieldValue) {
    return WriteField(address, BoardSpace, field, fieldValue);
}

// Replaces bits 0 to states.size()-1 of a chip register by the states, keeping the bits above
// as read.
bool WriteChipLowBits(int address, std::span<const bool> states);

}  // namespace tessel
