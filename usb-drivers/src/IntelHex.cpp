/*
 * Parses Intel HEX text into an image of the controller's code memory. The memory is filled with
 * 0xFF, and each data record is copied to the current base plus its offset. Extended segment and
 * extended linear records set that base, while start-address records are accepted and skipped. The
 * first end record finishes with success. Any bad record stops the parse with an error that names
 * its line, and LoadIntelHexFile reads a whole file and adds its path to such an error.
 */
#include "IntelHex.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace simboard {

namespace {

enum RecordType : std::uint8_t {
    kData = 0x00,
    kEndOfFile = 0x01,
    kExtendedSegment = 0x02,
    kStartSegment = 0x03,
    kExtendedLinear = 0x04,
    kStartLinear = 0x05,
};

// Reads the two characters from position at onward; recordBytes has already checked that the line
// is long enough.
std::optional<std::uint8_t> hexByte(const std::string& line, std::size_t at) {
    std::uint8_t value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
        const char c = line[i];
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return std::nullopt;
        }
        value = static_cast<std::uint8_t>(value * 16 + digit);
    }
    return value;
}

HexResult failure(int lineNumber, const std::string& what) {
    return {false, "line " + std::to_string(lineNumber) + ": " + what};
}

// Strips only trailing CR, space and tab, so lines ending in CRLF parse.
std::string trimmed(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    return line;
}

// The bytes of one record after the start code, checked for digits, length and checksum.
HexResult recordBytes(const std::string& line, int lineNumber, std::vector<std::uint8_t>& bytes) {
    // The caller skips empty lines, so line[0] exists.
    if (line[0] != ':') return failure(lineNumber, "record does not start with ':'");
    // Eleven characters are the colon plus the five fixed bytes (count, two address bytes, type,
    // checksum) as ten digits; the digits after the colon must come in pairs.
    if (line.size() < 11 || (line.size() - 1) % 2 != 0) {
        return failure(lineNumber, "record too short or of odd length");
    }
    bytes.clear();
    for (std::size_t at = 1; at < line.size(); at += 2) {
        const auto byte = hexByte(line, at);
        if (!byte) return failure(lineNumber, "not a hexadecimal digit");
        bytes.push_back(*byte);
    }
    // The fixed bytes are five, so a record with count 2 must hold 7 bytes, which is 15 characters
    // with the colon.
    if (bytes.size() != bytes[0] + 5u) {
        return failure(lineNumber, "record length does not match its byte count");
    }
    std::uint8_t sum = 0;
    // The sum of every byte, the checksum included, must be 0 modulo 256.
    for (const std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
    if (sum != 0) return failure(lineNumber, "bad checksum");
    return {true, {}};
}

}  // namespace

HexResult ParseIntelHex(const std::string& text, HexImage& image) {
    // Bytes that no record writes stay 0xFF, and each parse starts from a fresh image.
    image.memory.assign(kCodeMemorySize, 0xFF);
    image.dataBytes = 0;
    std::istringstream in(text);
    std::string raw;
    std::vector<std::uint8_t> bytes;
    std::uint32_t base = 0;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        const std::string line = trimmed(raw);
        if (line.empty()) continue;
        if (HexResult checked = recordBytes(line, lineNumber, bytes); !checked.ok) return checked;
        const std::uint8_t count = bytes[0];
        // The address field is big-endian.
        const std::uint32_t offset = (bytes[1] << 8) | bytes[2];
        switch (bytes[3]) {
            case kData: {
                // In 64 bits, so that an address record near 4 GB cannot wrap past the check.
                const std::uint64_t start = std::uint64_t{base} + offset;
                if (start + count > kCodeMemorySize) {
                    return failure(lineNumber, "data outside the controller's code memory");
                }
                for (std::uint8_t i = 0; i < count; ++i) image.memory[start + i] = bytes[4 + i];
                // Counts the bytes of every data record, so a byte written twice counts twice.
                image.dataBytes += count;
                break;
            }
            case kEndOfFile:
                if (count != 0) return failure(lineNumber, "end record carries data");
                return {true, {}};
            case kExtendedSegment:
            case kExtendedLinear:
                if (count != 2) return failure(lineNumber, "address record of wrong length");
                // A segment base is the value times 16 and a linear base the value times 65536;
                // for example, 0x1000 as a segment and 0x0001 as linear both give 0x10000.
                base = ((bytes[4] << 8) | bytes[5]) << (bytes[3] == kExtendedSegment ? 4 : 16);
                break;
            case kStartSegment:
            case kStartLinear:
                break;
            default:
                return failure(lineNumber, "unknown record type");
        }
    }
    // Text without an end record fails even if all its data records were good.
    return {false, "no end record after line " + std::to_string(lineNumber)};
}

HexResult LoadIntelHexFile(const std::string& path, HexImage& image) {
    // Binary mode keeps any CR in the text, and trimmed then removes it.
    std::ifstream file(path, std::ios::binary);
    if (!file) return {false, "cannot open " + path};
    std::ostringstream text;
    text << file.rdbuf();
    HexResult result = ParseIntelHex(text.str(), image);
    if (!result.ok) result.error = path + ": " + result.error;
    return result;
}

}  // namespace simboard
