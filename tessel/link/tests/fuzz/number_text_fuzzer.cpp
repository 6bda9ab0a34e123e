// The program's number readings on any text: blanks anywhere change nothing, a reading is never
// "not a number", an integer reading is its number rounded half to even or nothing when that
// does not fit 32 bits, the narrow decimal reading is the lenient one of the text cut before
// the first character that is no blank, sign, digit or point, and every number form the
// program shows reads back as its number.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "NumberText.h"

namespace {

using namespace tessel;
using tessel::testing::Require;

std::string WithoutBlanks(const std::string& text) {
    std::string kept;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') kept += c;
    }
    return kept;
}

bool SameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

void RequireRounded(double number, std::optional<std::int32_t> integer) {
    Require(integer == RoundToInt32(number), "the integer reading is the number rounded");
    if (integer) {
        const double distance = std::fabs(*integer - number);
        Require(distance < 0.5 || (distance == 0.5 && *integer % 2 == 0),
                "a number rounds to the nearest integer, halves to the even one");
    } else {
        Require(!std::isfinite(number) || std::fabs(number) >= 2147483647.5,
                "only a number beyond 32 bits has no integer reading");
    }
}

// The text up to its first character that cannot belong to a narrowly read decimal.
std::string DecimalCharacters(const std::string& text) {
    return text.substr(0, text.find_first_not_of(" \t\r\n+-.0123456789"));
}

void RequireTextReadings(const std::string& text) {
    const double number = LeadingNumber(text);
    Require(!std::isnan(number), "a text never reads as not-a-number");
    Require(SameNumber(number, LeadingNumber(WithoutBlanks(text))), "blanks are ignored");
    Require(LeadingHex(text) == LeadingHex(WithoutBlanks(text)), "blanks are ignored in hex");
    RequireRounded(number, LeadingInteger(text));

    const double decimal = LeadingDecimal(text);
    Require(SameNumber(decimal, LeadingNumber(DecimalCharacters(text))),
            "the narrow reading stops where a plain decimal does");
    RequireRounded(decimal, LeadingDecimalInteger(text));
}

void RequireFormsReadBack(std::int32_t value) {
    Require(LeadingInteger(SignedForm(value)) == value, "the signed form reads back");
    Require(LeadingInteger(PlainForm(value)) == value, "the plain form reads back");
    Require(LeadingDecimalInteger(SignedForm(value)) == value,
            "the signed form reads back narrowly");
    const auto bits = static_cast<std::uint32_t>(value);
    const std::string hex = HexForm(value);
    Require(LeadingHex(hex) == bits, "the hexadecimal form reads back");
    Require(hex.find_first_not_of("0123456789ABCDEF") == std::string::npos &&
                (hex == "0" || hex[0] != '0'),
            "the hexadecimal form is upper-case digits without leading zeros");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RequireTextReadings(std::string(reinterpret_cast<const char*>(data), size));
    if (size >= sizeof(std::int32_t)) {
        std::int32_t value = 0;
        std::memcpy(&value, data, sizeof value);
        RequireFormsReadBack(value);
    }
    return 0;
}
