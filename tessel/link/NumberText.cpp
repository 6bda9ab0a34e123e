#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tessel {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string WithoutBlanks(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (!IsBlank(c)) kept += c;
    }
    return kept;
}

// Digits after "&H" or "&O"; beyond 2^53 the value is no longer exact, but such a number is
// far outside any range the program accepts.
double RadixDigits(std::string_view digits, int radix) {
    double value = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0 || digit >= radix) break;
        value = value * radix + digit;
    }
    return value;
}

std::size_t SkipDigits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return pos;
}

// Length of the exponent ("E", optional sign, digits) at pos, or 0 when none follows.
std::size_t ExponentLength(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    const char e = text[pos];
    if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return 0;
    std::size_t end = pos + 1;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    const std::size_t digitsEnd = SkipDigits(text, end);
    return digitsEnd == end ? 0 : digitsEnd - pos;
}

// Whether a decimal text that from_chars finds out of range overflows (rather than
// underflows): its leading digit lies above the point.
bool Overflows(std::string_view mantissa, long long exponent) {
    long long scale = exponent;
    const std::size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const std::size_t firstNonZero = whole.find_first_not_of('0');
    if (firstNonZero != std::string_view::npos) {
        scale += static_cast<long long>(whole.size() - firstNonZero);
    } else if (point != std::string_view::npos) {
        const std::string_view fraction = mantissa.substr(point + 1);
        scale -= static_cast<long long>(fraction.find_first_not_of('0'));
    }
    return scale > 0;
}

long long ExponentValue(std::string_view exponent) {
    long long value = 0;
    std::size_t pos = 1;
    const bool negative = exponent.size() > pos && exponent[pos] == '-';
    if (exponent.size() > pos && (exponent[pos] == '+' || exponent[pos] == '-')) ++pos;
    for (; pos < exponent.size() && value < 1'000'000; ++pos)
        value = value * 10 + (exponent[pos] - '0');
    return negative ? -value : value;
}

// Length of the digits, point and fraction at the start of a text; 0 when no digit is among
// them.
std::size_t DecimalLength(std::string_view text) {
    const std::size_t wholeEnd = SkipDigits(text, 0);
    if (wholeEnd >= text.size() || text[wholeEnd] != '.') return wholeEnd;
    const std::size_t fractionEnd = SkipDigits(text, wholeEnd + 1);
    return wholeEnd == 0 && fractionEnd == 1 ? 0 : fractionEnd;
}

// The value of digits with a fraction and an optional exponent ("E", sign, digits); beyond the
// range of a double it is infinite, below it 0.
double DecimalValue(std::string_view mantissa, std::string_view exponent) {
    std::string number(mantissa);
    if (!exponent.empty()) {
        number += 'e';
        number += exponent.substr(1);
    }
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        return Overflows(mantissa, ExponentValue(exponent)) ? HUGE_VAL : 0.0;
    }
    return value;
}

// The lenient reading's number after its sign: digits, fraction and exponent.
double UnsignedNumber(std::string_view text) {
    const std::size_t length = DecimalLength(text);
    if (length == 0) return 0;
    return DecimalValue(text.substr(0, length), text.substr(length, ExponentLength(text, length)));
}

// The narrow reading's number after its sign: digits and fraction, nothing more.
double UnsignedDecimal(std::string_view text) {
    const std::size_t length = DecimalLength(text);
    if (length == 0) return 0;
    return DecimalValue(text.substr(0, length), {});
}

// An optional sign, then what `magnitude` reads from the rest.
double WithSign(std::string_view text, double (*magnitude)(std::string_view)) {
    if (text.empty() || (text[0] != '-' && text[0] != '+')) return magnitude(text);
    const double value = magnitude(text.substr(1));
    return text[0] == '-' ? -value : value;
}

}  // namespace

double LeadingNumber(std::string_view text) {
    const std::string kept = WithoutBlanks(text);
    const std::string_view number = kept;
    if (number.size() >= 2 && number[0] == '&') {
        if (number[1] == 'H' || number[1] == 'h') return RadixDigits(number.substr(2), 16);
        if (number[1] == 'O' || number[1] == 'o') return RadixDigits(number.substr(2), 8);
        return 0;
    }
    return WithSign(number, UnsignedNumber);
}

double LeadingDecimal(std::string_view text) {
    return WithSign(WithoutBlanks(text), UnsignedDecimal);
}

std::optional<std::int32_t> RoundToInt32(double number) {
    if (!std::isfinite(number)) return std::nullopt;
    const double rounded = std::nearbyint(number);
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

std::optional<std::int32_t> LeadingInteger(std::string_view text) {
    return RoundToInt32(LeadingNumber(text));
}

std::optional<std::int32_t> LeadingDecimalInteger(std::string_view text) {
    return RoundToInt32(LeadingDecimal(text));
}

std::optional<std::uint32_t> LeadingHex(std::string_view text) {
    std::uint64_t value = 0;
    for (char c : WithoutBlanks(text)) {
        const int digit = HexDigitValue(c);
        if (digit < 0) break;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string HexForm(std::int64_t value) {
    std::uint64_t bits =
        value < 0 ? static_cast<std::uint32_t>(value) : static_cast<std::uint64_t>(value);
    char digits[17];
    const auto result = std::to_chars(digits, digits + sizeof digits, bits, 16);
    std::string text(digits, result.ptr);
    for (char& c : text) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string SignedForm(std::int64_t value) {
    return value < 0 ? PlainForm(value) : " " + PlainForm(value);
}

std::string PlainForm(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace tessel
