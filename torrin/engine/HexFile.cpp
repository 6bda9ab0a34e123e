#include "HexFile.h"

#include <algorithm>

#include "CodeImage.h"
#include "NumberText.h"
#include "TextLines.h"

namespace torrin {

namespace {

constexpr std::size_t kFixedLength = 11;  // ':', count, address, type, checksum

void ShowInvalid(Messages& messages) {
    messages.MsgBox("Invalid Hex File", "Warning");
}

void ShowTooBig(Messages& messages) {
    messages.MsgBox("Hex File too big", "Warning Hex File");
}

// The fields after the first character, whatever that is.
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

bool IsRefused(RecordKind kind) {
    return kind == RecordKind::BeyondFlash || kind == RecordKind::Unknown;
}

bool TooBig(const HexRecord& record, RecordKind kind, std::uint32_t limit) {
    return kind == RecordKind::BeyondFlash || (kind == RecordKind::Data && record.End() > limit);
}

// Checks one line: a missing ':', code beyond the limit, an unknown type and a bad sum each show
// their message, so one line can show several. A line whose fields cannot be read shows one.
bool CheckHexLine(std::string_view line, std::uint32_t limit, Messages& messages) {
    line = TrimBlanks(line);
    bool ok = line.starts_with(':');
    if (!ok) ShowInvalid(messages);
    const auto record = ParseHexFields(line);
    if (!record) {
        if (ok) ShowInvalid(messages);
        return false;
    }
    const auto kind = KindOf(*record);
    if (TooBig(*record, kind, limit)) {
        ShowTooBig(messages);
        ok = false;
    }
    if (kind == RecordKind::Unknown) {
        ShowInvalid(messages);
        ok = false;
    }
    if (!record->ChecksumOK()) {
        ShowInvalid(messages);
        ok = false;
    }
    return ok;
}

}  // namespace

bool HexRecord::ChecksumOK() const {
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type + checksum;
    for (auto byte : data) sum += byte;
    return (sum & 0xFF) == 0;
}

std::optional<HexRecord> ParseHexRecord(std::string_view line) {
    line = TrimBlanks(line);
    if (!line.starts_with(':')) return std::nullopt;
    return ParseHexFields(line);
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

std::optional<std::vector<HexRecord>> ReadHexRecords(const std::string& path) {
    const auto lines = ReadTextLines(path);
    if (!lines) return std::nullopt;
    std::vector<HexRecord> records;
    for (const auto& line : *lines) {
        auto record = ParseHexRecord(line);
        if (!record || IsRefused(KindOf(*record))) return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

bool CheckHexFile(const std::string& path, std::int32_t codeSize, Messages& messages) {
    const auto lines = ReadTextLines(path);
    if (!lines) {
        ShowInvalid(messages);
        return false;
    }
    const auto limit =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(codeSize, 0, kCodeBytes));
    for (const auto& line : *lines) {
        if (!CheckHexLine(line, limit, messages)) return false;
    }
    return true;
}

}  // namespace torrin
