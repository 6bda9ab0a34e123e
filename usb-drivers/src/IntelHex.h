#pragma once
// Reader of Intel HEX images, as the board's USB controller takes its firmware: every record
// checked (start code, hex digits, length, checksum), the image ending with an end record.

#include <cstdint>
#include <string>
#include <vector>

namespace simboard {

struct HexImage {
    std::vector<std::uint8_t> memory;  // the controller's code memory
    std::size_t dataBytes = 0;         // bytes that data records placed
};

// The size of the controller's code memory; data records must lie inside it.
inline constexpr std::uint32_t kCodeMemorySize = 0x4000;

struct HexResult {
    bool ok = false;
    std::string error;  // names the line of a bad record, or the file that cannot be read
};

HexResult ParseIntelHex(const std::string& text, HexImage& image);
HexResult LoadIntelHexFile(const std::string& path, HexImage& image);

}  // namespace simboard
