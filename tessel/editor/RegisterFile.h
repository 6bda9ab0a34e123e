#pragma once
// The register file: 104 ASCII lines ended by CR LF. Lines 1 to 96 hold the stage setup
// registers 0x080 to 0x0DF, lines 97 to 104 the control registers 0x000 to 0x007. Each line is
// the value in decimal between two blanks, then a comment for people; the loader reads only
// the first seven characters of a line and matches lines to registers by position.

#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

inline constexpr int kRegisterFileLineCount = 104;
// The first seven characters of a line hold the whole value.
inline constexpr std::size_t kRegisterLineValueWidth = 7;
// No register file comes near this size: the editor writes 104 lines of at most 44 characters,
// under 5 KB. A megabyte, two hundred times that, leaves room for comments lengthened by hand
// and lines after the 104th, which the loader ignores, and refuses at once a file chosen by
// mistake (a disk image, a log) before the window reads a byte of it.
inline constexpr std::int64_t kLargestRegisterFile = std::int64_t{1} << 20;

// The register that line `line` (0 to 103) of a register file holds.
int RegisterFileAddress(int line);

// One line without its end, e.g. " 65535  - Connection Mem 0 0x(80) = FFFF".
std::string RegisterFileLine(int address, std::uint16_t value);

// The whole file, CR LF after every line, from the 104 values in file order.
std::string RegisterFileText(std::span<const std::uint16_t, kRegisterFileLineCount> values);

// The first `width` characters of each of the first `count` lines of a stream; a line ends at
// CR LF, LF or CR, and a last line without an end counts. Reading stops after `count` lines,
// so a long file costs no more than its head.
std::vector<std::string> ReadLineStarts(std::istream& in, std::size_t count, std::size_t width);

// The value the loader takes from a line: its first seven characters read as a decimal number
// (sign, digits, fraction; no exponent, no "&H"), rounded halves to even.
std::int32_t RegisterLineValue(std::string_view line);

// The values a loader writes, in file order: one per line, at most 104. Fewer than 104 values
// mean the stream ended early and the file cannot be loaded whole.
std::vector<std::int32_t> RegisterFileValues(std::istream& in);

// RegisterFileValues of a file; nothing when it names no plain file, one larger than
// kLargestRegisterFile, or cannot be opened, or a read fails before the values are in.
std::optional<std::vector<std::int32_t>> LoadRegisterFile(const std::string& path);

}  // namespace tessel
