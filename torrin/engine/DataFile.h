#pragma once
// The data-flash text file: its lines, read once per action and checked against the part's data
// size.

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

// What a data file can be refused for.
enum class DataProblem {
    Invalid,       // unreadable, an empty line before the last, or a line not of the data form
    PageTooLarge,  // a page above the part's highest; it has a message of its own
};

// A data file as one download action reads it, once: its lines up to the first refused one, and
// why that one was refused. What was checked is what is sent, whatever happens to the file on
// disk meanwhile.
struct DataFile {
    std::vector<DataLine> lines;
    std::optional<DataProblem> problem;

    bool Accepted() const { return !problem; }
};

// Reads and checks every line against `dataSize`. Empty lines at the end of the file are left
// out; one elsewhere is refused.
DataFile ReadDataFile(const std::string& path, std::int32_t dataSize);

// Shows the message of a page above the part (title "Torrin"); True when the file has no
// problem.
bool CheckDataFile(const DataFile& file, Messages& messages);

}  // namespace torrin
