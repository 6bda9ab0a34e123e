#include "HexFile.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "CodeImage.h"
#include "NumberText.h"
#include "TextLines.h"

namespace torrin {

namespace {

constexpr std::size_t kFixedLength = 11;  // ':', count, address, type, checksum

// The fields of a HEX line after its first character, whatever that is: pairs of hexadecimal
// digits whose number matches the byte count, which may not exceed what one frame can carry.
std::optional<HexRecord> ParseHexFields(std::string_view line) {
    if (line.size() < kFixedLength) return std::nullopt;
    const auto count = HexByteAt(line, 1);
    if (!count || *count > kMaxRecordBytes) return std::nullopt;
    if (line.size() != kFixedLength + 2u * *count) return std::nullopt;
    const auto high = HexByteAt(line, 3);
    const auto low = HexByteAt(line, 5);
    const auto type = HexByteAt(line, 7);
    const auto checksum = HexByteAt(line, line.size() - 2);
    if (!high || !low || !type || !checksum) return std::nullopt;
    HexRecord record{*count, static_cast<std::uint16_t>(*high << 8 | *low), *type, {}, *checksum};
    for (std::size_t k = 0; k < *count; ++k) {
        const auto byte = HexByteAt(line, 9 + 2 * k);
        if (!byte) return std::nullopt;
        record.data.push_back(*byte);
    }
    return record;
}

bool TooBig(const HexRecord& record, RecordKind kind, std::uint32_t limit) {
    return kind == RecordKind::BeyondFlash || (kind == RecordKind::Data && record.End() > limit);
}

// The problems of one line, in the order they are shown: a missing ':', code beyond the limit,
// an unknown type and a bad sum each count, so one line can have several. A line whose fields
// cannot be read has one.
std::vector<HexProblem> ProblemsOf(std::string_view line, const std::optional<HexRecord>& record,
                                   std::uint32_t limit) {
    std::vector<HexProblem> problems;
    if (!line.starts_with(':')) problems.push_back(HexProblem::Invalid);
    if (!record) {
        if (problems.empty()) problems.push_back(HexProblem::Invalid);
        return problems;
    }
    const auto kind = KindOf(*record);
    if (TooBig(*record, kind, limit)) problems.push_back(HexProblem::TooBig);
    if (kind == RecordKind::Unknown) problems.push_back(HexProblem::Invalid);
    if (!record->ChecksumOK()) problems.push_back(HexProblem::Invalid);
    return problems;
}

}  // namespace

bool HexRecord::ChecksumOK() const {
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type + checksum;
    for (auto byte : data) sum += byte;
    return (sum & 0xFF) == 0;
}

RecordKind KindOf(const HexRecord& record) {
    switch (record.type) {
        case 0x00:
            return RecordKind::Data;
        case 0x01:
            return RecordKind::End;
        case 0x02:
        case 0x04: {
            const bool zero = std::all_of(record.data.begin(), record.data.end(),
                                          [](std::uint8_t byte) { return byte == 0; });
            return zero ? RecordKind::NoEffect : RecordKind::BeyondFlash;
        }
        case 0x03:
        case 0x05:
            return RecordKind::NoEffect;
        default:
            return RecordKind::Unknown;
    }
}

HexFile ReadHexFile(const std::string& path, std::int32_t codeSize) {
    HexFile file;
    const auto lines = ReadTextLines(path);
    if (!lines) {
        file.problems.push_back({0, HexProblem::Invalid});
        return file;
    }
    const auto limit =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(codeSize, 0, kCodeBytes));
    int number = 0;
    for (const auto& text : *lines) {
        ++number;
        const auto line = TrimBlanks(text);
        const auto record = ParseHexFields(line);
        for (const auto problem : ProblemsOf(line, record, limit)) {
            file.problems.push_back({number, problem});
        }
        if (!file.Accepted()) return file;
        file.records.push_back({number, KindOf(*record), *record});
    }
    return file;
}

bool CheckHexFile(const HexFile& file, Messages& messages) {
    for (const auto& found : file.problems) {
        if (found.problem == HexProblem::TooBig) {
            messages.MsgBox("Hex File too big", "Warning Hex File");
        } else {
            messages.MsgBox("Invalid Hex File", "Warning");
        }
    }
    return file.Accepted();
}

}  // namespace torrin
