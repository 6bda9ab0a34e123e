#include "ClientArguments.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

int digitValue(char c, int base) {
    int digit = 99;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    return digit < base ? digit : -1;
}

// The magnitude the digits write, held just past 32 bits so that no length overflows; nullopt
// unless every character is a digit of `base` and there is at least one.
std::optional<long long> magnitudeOf(std::string_view digits, int base) {
    if (digits.empty()) return std::nullopt;
    constexpr long long kPast32Bits = 1LL << 33;
    long long magnitude = 0;
    for (const char c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0) return std::nullopt;
        magnitude = std::min(magnitude * base + digit, kPast32Bits);
    }
    return magnitude;
}

}  // namespace

std::optional<LONG> parseValue(const std::string& text) {
    std::string_view rest = text;
    const bool negative = rest.starts_with('-');
    if (negative) rest.remove_prefix(1);
    const bool hexadecimal = rest.starts_with("0x") || rest.starts_with("0X");
    if (hexadecimal) rest.remove_prefix(2);
    const auto magnitude = magnitudeOf(rest, hexadecimal ? 16 : 10);
    if (!magnitude) return std::nullopt;
    const long long value = negative ? -*magnitude : *magnitude;
    const long long highest = hexadecimal ? 0xFFFFFFFFLL : 0x7FFFFFFFLL;
    if (value < -0x80000000LL || value > highest) return std::nullopt;
    return static_cast<LONG>(static_cast<std::uint32_t>(value));
}
