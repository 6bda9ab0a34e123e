#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Messages.h"

namespace torrin {

// One 'W' frame carries at most this many data bytes: its count byte holds n + 4.
inline constexpr int kMaxRecordBytes = 251;

// A HEX line as the downloader reads it: its fields, whatever its type.
struct HexRecord {
    std::uint8_t count = 0;
    std::uint16_t address = 0;
    std::uint8_t type = 0;
    std::vector<std::uint8_t> data;
    std::uint8_t checksum = 0;

    bool ChecksumOK() const;
    std::uint32_t End() const { return address + static_cast<std::uint32_t>(data.size()); }
};

// What the downloader makes of a record, by its type. Addresses are 16 bits: an extended address
// of 0 changes nothing, any other would place code above the flash. A start address means nothing
// to the boot loader, and placed as data it would overwrite the code at 0000h.
enum class RecordKind {
    Data,         // 00: bytes at the record's address
    End,          // 01: neither placed nor sent; the lines after it are still read
    NoEffect,     // 02 and 04 with the value 0, 03 and 05: checked, never placed or sent
    BeyondFlash,  // 02 and 04 with another value: "Hex File too big"
    Unknown,      // any other type: "Invalid Hex File"
};

RecordKind KindOf(const HexRecord& record);

// Reads a HEX line: ':' then pairs of hexadecimal digits whose number matches the byte count,
// which may not exceed what one frame can carry. Leading and trailing blanks are ignored.
std::optional<HexRecord> ParseHexRecord(std::string_view line);

// The record of every line of a HEX file in file order, empty trailing lines left out. Nothing when
// the file cannot be read, or holds a line ParseHexRecord refuses or a record of a refused kind.
std::optional<std::vector<HexRecord>> ReadHexRecords(const std::string& path);

// Checks every record of the file against the part's code size, the image and the record kinds;
// shows "Invalid Hex File" or "Hex File too big" and returns False at the first bad line.
bool CheckHexFile(const std::string& path, std::int32_t codeSize, Messages& messages);

}  // namespace torrin
