/*
 * Reads a data-flash text file into DataLines, stopping at the first refused line and recording
 * why. The page-size test runs before the parse, so a page above the part's highest gets its own
 * problem and message even on an otherwise malformed line.
 */
#include "DataFile.h"

#include <limits>

#include "NumberText.h"
#include "TextLines.h"

namespace torrin {

namespace {

constexpr std::int64_t kLargestPage = 65535;  // sent as 16 bits

std::string_view PageText(std::string_view line, std::size_t comma) {
    return TrimBlanks(line.substr(0, comma));
}

// A page above the part's highest is named as such, whatever else is wrong with its line.
bool PageTooLarge(std::string_view line, std::int32_t dataSize) {
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    // The page is read here with the int64 maximum as its limit rather than kLargestPage. So with
    // dataSize 1023, page 70000 counts as too large rather than invalid.
    const auto page = WholeNumber(PageText(line, comma), std::numeric_limits<std::int64_t>::max());
    return page && *page > dataSize;
}

}  // namespace

std::optional<DataLine> ParseDataLine(std::string_view line) {
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto page = WholeNumber(PageText(line, comma), kLargestPage);
    if (!page) return std::nullopt;
    DataLine result{static_cast<std::int32_t>(*page), {}};
    const auto fields = line.substr(comma + 1);
    for (std::size_t k = 0; k < result.bytes.size(); ++k) {
        // Bytes are read at offsets 0, 3, 6 and 9 of the text after the comma. "12,0A-1B-2C-3D"
        // gives page 12 and bytes 0x0A, 0x1B, 0x2C, 0x3D.
        const auto byte = HexByteAt(fields, 3 * k);
        if (!byte) return std::nullopt;
        result.bytes[k] = *byte;
    }
    return result;
}

DataFile ReadDataFile(const std::string& path, std::int32_t dataSize) {
    DataFile file;
    const auto lines = ReadTextLines(path);
    if (!lines) {
        // An unreadable file is refused with no lines.
        file.problem = DataProblem::Invalid;
        return file;
    }
    for (const auto& line : *lines) {
        if (PageTooLarge(line, dataSize)) {
            file.problem = DataProblem::PageTooLarge;
            return file;
        }
        const auto parsed = ParseDataLine(line);
        if (!parsed) {
            file.problem = DataProblem::Invalid;
            return file;
        }
        // Lines before a refused one stay in file.lines, but Accepted is false all the same.
        file.lines.push_back(*parsed);
    }
    return file;
}

bool CheckDataFile(const DataFile& file, Messages& messages) {
    if (file.problem == DataProblem::PageTooLarge) {
        messages.MsgBox(
            "A data flash memory address specified in the text file is larger than that allowed "
            "for this Vantor",
            "Torrin");
    }
    // An Invalid file fails here without a message; the caller shows its own.
    return file.Accepted();
}

}  // namespace torrin
