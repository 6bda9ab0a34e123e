/*
 * Converts between text and numbers for file lines and configuration boxes, using only ASCII
 * digits, '.' and blanks, so the user's locale has no effect. Parsers return an empty optional or
 * 0 instead of failing, and the writers use std::to_chars with fixed formats.
 */
#include "NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace torrin {

namespace {

// Returns -1 for any character that is not a hexadecimal digit; callers test for a negative value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

double RoundHalfEven(double value) {
    // Relies on the default round-to-nearest mode, so 2.5 rounds to 2 and 3.5 rounds to 4.
    return std::nearbyint(value);
}

std::optional<std::uint8_t> HexByteAt(std::string_view text, std::size_t pos) {
    // Needs two characters starting at pos; a position at or past the end gives nothing.
    if (pos + 2 > text.size()) return std::nullopt;
    const int high = HexDigit(text[pos]);
    const int low = HexDigit(text[pos + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<std::uint8_t>(high * 16 + low);
}

std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t max) {
    // At most 18 digits, so the value stays below 10^18 and cannot overflow int64 before it is
    // compared with max.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

double LeadingNumber(std::string_view text) {
    text = TrimBlanks(text);
    std::size_t end = 0;
    while (end < text.size() && IsDigit(text[end])) ++end;
    // Allows one fraction; there is no sign or exponent, so "-3" gives 0 and "12.5e3" gives 12.5.
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && IsDigit(text[end])) ++end;
    }
    // A text that is empty, non-numeric or just "." gives 0.
    if (end == 0 || (end == 1 && text[0] == '.')) return 0.0;
    double value = 0.0;
    std::from_chars(text.data(), text.data() + end, value);
    return value;
}

std::string PlainNumber(double value) {
    std::array<char, 400> buffer;  // room for any double in fixed notation
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::fixed, 9)
                         .ptr;
    std::string text(buffer.data(), end);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string HexText(std::uint32_t value) {
    // Eight characters are enough for any 32-bit value (FFFFFFFF).
    std::array<char, 8> buffer;
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, 16).ptr;
    std::string text(buffer.data(), end);
    // to_chars writes lower case, so 0xE000 turns from "e000" into "E000".
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

std::optional<std::uint32_t> HexNumber(std::string_view text, std::uint32_t max) {
    // Eight digits at most, accumulated in 64 bits so the comparison with max cannot wrap.
    if (text.empty() || text.size() > 8) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    if (value > max) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Only spaces and tabs count as blanks; a text made only of blanks gives an empty view.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace torrin
