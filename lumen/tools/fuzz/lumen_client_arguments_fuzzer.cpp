// lumen-client's value reading on any text: a value is taken only from a whole decimal or
// 0x-hexadecimal number (after the blanks that the C library skips) of at most 32 bits, and
// stands for that number, hexadecimal and unsigned ones wrapped to 32 bits; every number that
// fits a 32-bit signed value is taken as itself; blanks before a number change nothing.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "ClientArguments.h"
#include "runtime/fuzz/FuzzCheck.h"

namespace {

constexpr long long kBeyond32Bits = 1LL << 40;

// The number a text writes: optional sign, then "0x" and hexadecimal digits or decimal digits,
// and nothing after them. Magnitudes past 32 bits are held at kBeyond32Bits.
std::optional<long long> writtenNumber(const std::string& text) {
    std::size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    int base = 10;
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    }
    if (at == text.size()) return std::nullopt;
    long long magnitude = 0;
    for (; at < text.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (base == 16 ? !std::isxdigit(c) : !std::isdigit(c)) return std::nullopt;
        const int digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        magnitude = std::min(magnitude * base + digit, kBeyond32Bits);
    }
    return negative ? -magnitude : magnitude;
}

void requireNumberReading(const std::string& text) {
    const auto value = parseValue(text);
    const auto number = writtenNumber(text);
    if (value) {
        fuzzRequire(number.has_value(), "a value is taken only from a whole number");
        fuzzRequire(*number >= INT32_MIN && *number <= UINT32_MAX, "a value has at most 32 bits");
        fuzzRequire(*value == static_cast<LONG>(static_cast<std::uint32_t>(*number)),
                    "a value stands for its number");
    }
    if (number && *number >= INT32_MIN && *number <= INT32_MAX) {
        fuzzRequire(value == *number, "a 32-bit number is taken as itself");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An argument ends at its first NUL, as the command line hands it over.
    const auto* chars = reinterpret_cast<const char*>(data);
    const std::string text(chars, std::find(chars, chars + size, '\0'));
    const auto firstNonBlank = text.find_first_not_of(" \t\n\v\f\r");
    if (firstNonBlank == 0 || text.empty()) {
        requireNumberReading(text);
    } else if (const auto value = parseValue(text)) {
        const std::string number =
            firstNonBlank == std::string::npos ? "" : text.substr(firstNonBlank);
        fuzzRequire(parseValue(number) == value, "blanks before a number change nothing");
    }
    return 0;
}
