#pragma once
// The data-flash text file: reading its lines and checking them against the part's data size.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Messages.h"

namespace torrin {

// One line of a data-flash text file: "page,XX-XX-XX-XX", the page in decimal, then four bytes
// as two hexadecimal digits at positions 1, 4, 7 and 10 after the comma (the separators
// between them are not read).
struct DataLine {
    std::int32_t page = 0;
    std::array<std::uint8_t, 4> bytes{};
};

// Nothing when the line has no comma, a page that is not a whole decimal number (blanks around
// it allowed) or bytes that are not hexadecimal at their places.
std::optional<DataLine> ParseDataLine(std::string_view line);

// The non-empty lines of the file in order; nothing when the file cannot be read or holds a
// line ParseDataLine refuses.
std::optional<std::vector<DataLine>> ReadDataLines(const std::string& path);

// Checks every line; a page above `dataSize` shows its message (title "Torrin"). Returns False
// at the first bad line. Only trailing empty lines are allowed.
bool CheckDataFile(const std::string& path, std::int32_t dataSize, Messages& messages);

}  // namespace torrin
