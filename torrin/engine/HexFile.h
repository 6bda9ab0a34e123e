#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Messages.h"

namespace torrin {

// The end record; only this exact text ends nothing but is never sent or placed.
inline constexpr std::string_view kEndRecord = ":00000001FF";

// One 'W' frame carries at most this many data bytes: its count byte holds n + 4.
inline constexpr int kMaxRecordBytes = 251;

// A HEX line as the downloader uses it: every record but the end record is data at its address
// (the record type is summed by the checksum, never examined).
struct HexRecord {
    std::uint8_t count = 0;
    std::uint16_t address = 0;
    std::uint8_t type = 0;
    std::vector<std::uint8_t> data;
    std::uint8_t checksum = 0;

    bool ChecksumOK() const;
    std::uint32_t End() const { return address + static_cast<std::uint32_t>(data.size()); }
};

// Reads a HEX line: ':' then pairs of hexadecimal digits whose number matches the byte count,
// which may not exceed what one frame can carry. Leading and trailing blanks are ignored.
std::optional<HexRecord> ParseHexRecord(std::string_view line);

bool IsEndRecord(std::string_view line);

// Every line of a HEX file in file order: its record, or no record for an end record; empty
// trailing lines left out. Nothing when the file cannot be read or holds a line ParseHexRecord
// refuses.
std::optional<std::vector<std::optional<HexRecord>>> ReadHexLines(const std::string& path);

// The records of a HEX file in file order, end records left out.
std::optional<std::vector<HexRecord>> ReadHexRecords(const std::string& path);

// Checks every record of the file against the part's code size and the image; shows
// "Invalid Hex File" or "Hex File too big" and returns False at the first bad line.
bool CheckHexFile(const std::string& path, std::int32_t codeSize, Messages& messages);

}  // namespace torrin
