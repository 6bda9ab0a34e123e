// lumen-client's value reading on any text: a value is taken exactly from a whole decimal that
// fits a signed 32-bit value, or a whole 0x-hexadecimal from -0x80000000 to 0xFFFFFFFF, which
// stands for its 32 bits, each with an optional "-" and nothing else around it; nothing is ever
// wrapped from beyond.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "ClientArguments.h"
#include "testing/FuzzCheck.h"

namespace {

constexpr long long kBeyond32Bits = 1LL << 40;

struct Written {
    long long number;
    bool hexadecimal;

    bool InRange() const {
        return number >= INT32_MIN && number <= (hexadecimal ? UINT32_MAX : INT32_MAX);
    }
};

// The number a text writes: optional "-", then "0x" and hexadecimal digits or decimal digits,
// and nothing after them. Magnitudes past 32 bits are held at kBeyond32Bits.
std::optional<Written> writtenNumber(const std::string& text) {
    std::size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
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
    return Written{negative ? -magnitude : magnitude, base == 16};
}

void requireNumberReading(const std::string& text) {
    const auto value = parseValue(text);
    const auto written = writtenNumber(text);
    const bool takeable = written && written->InRange();
    fuzzRequire(value.has_value() == takeable,
                "a value is taken from exactly the whole numbers within their form's range");
    if (takeable) {
        fuzzRequire(*value == static_cast<LONG>(static_cast<std::uint32_t>(written->number)),
                    "a value stands for its number's 32 bits");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An argument ends at its first NUL, as the command line hands it over.
    const auto* chars = reinterpret_cast<const char*>(data);
    requireNumberReading(std::string(chars, std::find(chars, chars + size, '\0')));
    return 0;
}
