#include "DataFile.h"

#include <limits>

#include "NumberText.h"
#include "TextLines.h"

namespace torrin {

namespace {

constexpr std::int64_t kLargestPage = 65535;  // sent as 16 bits

void ShowPageTooLarge(Messages& messages) {
    messages.MsgBox(
        "A data flash memory address specified in the text file is larger than that allowed for "
        "this Vantor",
        "Torrin");
}

std::string_view PageText(std::string_view line, std::size_t comma) {
    return TrimBlanks(line.substr(0, comma));
}

// A page above the part's highest is named as such, whatever else is wrong with its line.
bool PageTooLarge(std::string_view line, std::int32_t dataSize) {
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) return false;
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
        const auto byte = HexByteAt(fields, 3 * k);
        if (!byte) return std::nullopt;
        result.bytes[k] = *byte;
    }
    return result;
}

std::optional<std::vector<DataLine>> ReadDataLines(const std::string& path) {
    const auto lines = ReadTextLines(path);
    if (!lines) return std::nullopt;
    std::vector<DataLine> result;
    for (const auto& line : *lines) {
        if (line.empty()) continue;
        auto parsed = ParseDataLine(line);
        if (!parsed) return std::nullopt;
        result.push_back(*parsed);
    }
    return result;
}

bool CheckDataFile(const std::string& path, std::int32_t dataSize, Messages& messages) {
    const auto lines = ReadTextLines(path);
    if (!lines) return false;
    for (const auto& line : *lines) {
        if (PageTooLarge(line, dataSize)) {
            ShowPageTooLarge(messages);
            return false;
        }
        if (!ParseDataLine(line)) return false;
    }
    return true;
}

}  // namespace torrin
