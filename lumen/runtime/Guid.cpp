/*
 * Converts GUIDs to and from the 38-character braced text form. Formatting prints each field as
 * upper-case hex. Parsing checks the length, the braces and the four hyphens, reads each hex run
 * into an integer, and splits the last two runs into the eight Data4 bytes.
 */
#include <cctype>
#include <cstdio>

#include "runtime/Com.h"

std::string guidToString(const GUID& guid) {
    // 32 hex digits, 4 hyphens, 2 braces and the terminator make 39.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

namespace {

std::optional<std::uint64_t> hexField(std::string_view text, std::size_t start,
                                      std::size_t length) {
    std::uint64_t value = 0;
    for (std::size_t i = start; i < start + length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c)) return std::nullopt;
        // After isxdigit, tolower maps 'A' to 'F' and 'a' to 'f' alike, so the parse ignores case.
        const int digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

}  // namespace

std::optional<GUID> guidFromString(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
    if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-')
        return std::nullopt;
    const auto d1 = hexField(text, 1, 8);
    const auto d2 = hexField(text, 10, 4);
    const auto d3 = hexField(text, 15, 4);
    const auto d4high = hexField(text, 20, 4);
    // The last 12 digits fit in the low 48 bits of the 64-bit value.
    const auto d4low = hexField(text, 25, 12);
    if (!d1 || !d2 || !d3 || !d4high || !d4low) return std::nullopt;
    GUID guid{static_cast<std::uint32_t>(*d1),
              static_cast<std::uint16_t>(*d2),
              static_cast<std::uint16_t>(*d3),
              {}};
    guid.Data4[0] = static_cast<std::uint8_t>(*d4high >> 8);
    guid.Data4[1] = static_cast<std::uint8_t>(*d4high);
    for (int i = 0; i < 6; ++i) {
        // Bytes are taken from the top down: i = 0 shifts by 40 and i = 5 by 0, so "0123456789AB"
        // gives 01 23 45 67 89 AB.
        guid.Data4[2 + i] = static_cast<std::uint8_t>(*d4low >> (8 * (5 - i)));
    }
    return guid;
}
