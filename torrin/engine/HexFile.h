#pragma once
// Intel HEX files as the downloader reads them: a line into a record, what each kind of record
// means here, and a whole file read once per action and checked against the part.

#include <cstdint>
#include <string>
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

// What a line can be refused for; each shows its own message.
enum class HexProblem {
    Invalid,  // "Invalid Hex File": no ':', unreadable fields, an unknown type or a bad sum
    TooBig,   // "Hex File too big": code beyond the part's code size or the image
};

// A record of the file with the line it stands on (counted from 1) and its kind.
struct HexFileRecord {
    int line = 0;
    RecordKind kind = RecordKind::Data;
    HexRecord record;
};

struct HexFileProblem {
    int line = 0;  // 0 when the file could not be read at all
    HexProblem problem = HexProblem::Invalid;
};

// A HEX file as one download action reads it, once: the records up to the first refused line,
// and that line's problems in the order they are shown. A file rewritten on disk afterwards
// changes nothing here, so what was checked is what is sent and verified.
struct HexFile {
    std::vector<HexFileRecord> records;
    std::vector<HexFileProblem> problems;

    bool Accepted() const { return problems.empty(); }
};

// Reads and checks every line against `codeSize`, the image and the record kinds. Empty lines at
// the end of the file are left out; one in the middle is refused.
HexFile ReadHexFile(const std::string& path, std::int32_t codeSize);

// Shows the file's problems, "Invalid Hex File" or "Hex File too big" each; True when it has none.
bool CheckHexFile(const HexFile& file, Messages& messages);

}  // namespace torrin
