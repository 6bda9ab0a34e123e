/*
 * Checks the text-to-number readers and number-to-text forms against tables of input text and
 * expected results. LeadingNumber skips blanks and reads a sign, digits, a fraction, an exponent
 * marked e, E or d, and &H or &O radix prefixes. LeadingDecimal stops before any exponent or
 * prefix. The two integer readers round that number half to even and give nothing when it does not
 * fit 32 signed bits. LeadingHex reads bare hexadecimal digits into 32 unsigned bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "NumberText.h"

namespace tessel {
namespace {

// One row of a reading table: the input text and the double it must read as.
struct NumberCase {
    const char* text;
    double number;
};

// Each row is traced through the same rule. "1d2" takes d as an exponent marker and gives 100.
// "&O19" stops at 9, which is no octal digit, and gives 1. "2e+" has no exponent digits and keeps
// 2. "1e-400" underflows to 0. "&X12" names no known radix and reads as 0.
TEST(NumberTextTest, LeadingNumberReadsUpToTheFirstCharacterThatCannotContinueIt) {
    const NumberCase cases[] = {
        {"", 0},        {"abc", 0},     {"12abc", 12},  {" 1 2 3 ", 123},     {"- 3", -3},
        {"+7", 7},      {"1.5", 1.5},   {".5", 0.5},    {"-.25", -0.25},      {"5.", 5},
        {".", 0},       {"-", 0},       {"1.2.3", 1.2}, {"1,5", 1},           {"1e3", 1000},
        {"1E+2x", 100}, {"25e-1", 2.5}, {"2e", 2},      {"2e+", 2},           {"1d2", 100},
        {"&H1F", 31},   {"&hff", 255},  {"&H 1 0", 16}, {"&O17", 15},         {"&O19", 1},
        {"&Hxyz", 0},   {"&", 0},       {"&X12", 0},    {"0.0004 s", 0.0004}, {"5 kHz", 5},
        {"1e-400", 0},  {"007", 7},
    };
    for (const NumberCase& c : cases) {
        // The text is streamed in quotes into the failure message, so blanks in a failing row stay
        // visible.
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.number) << '"' << c.text << '"';
    }
}

// An exponent beyond the range of double gives infinity with the sign of the number, so
// "-0.001e99999" gives -HUGE_VAL.
TEST(NumberTextTest, LeadingNumberOfAHugeExponentIsInfinite) {
    EXPECT_EQ(LeadingNumber("1e400"), HUGE_VAL);
    EXPECT_EQ(LeadingNumber("-0.001e99999"), -HUGE_VAL);
}

// The narrow reading stops where an exponent or a radix prefix would begin.
TEST(NumberTextTest, LeadingDecimalReadsSignDigitsAndFractionOnly) {
    // "25e-1" gives 25 and " 1e10" gives 1 because the read ends at the e. "&H10" gives 0 because
    // & cannot start a plain decimal.
    const NumberCase cases[] = {
        {"", 0},        {"abc", 0},   {"12abc", 12},   {" 1 2 3 ", 123}, {"- 3", -3},
        {"+7", 7},      {"1.5", 1.5}, {"-.25", -0.25}, {"5.", 5},        {".", 0},
        {"1.2.3", 1.2}, {"1,5", 1},   {"1e3", 1},      {"1E+2x", 1},     {"25e-1", 25},
        {"1d2", 1},     {"&H10", 0},  {"&O17", 0},     {"&", 0},         {" 1e10", 1},
    };
    for (const NumberCase& c : cases) {
        EXPECT_DOUBLE_EQ(LeadingDecimal(c.text), c.number) << '"' << c.text << '"';
    }
}

// An empty value means the reader refused the text because its number does not fit 32 signed bits.
struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> value;
};

// "2147483647.4" rounds down to the largest int32 and is kept. "2147483647.5" rounds up to
// 2147483648 and is refused. "&HFFFFFFFF" reads as 4294967295, not -1, so it is refused too. The
// lowest value is written as -2147483647 - 1 because the literal 2147483648 does not fit int.
TEST(NumberTextTest, LeadingIntegerRoundsHalvesToEvenAndRefusesWhatDoesNotFit32Bits) {
    const IntegerCase cases[] = {
        {"1.5", 2},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"-0.5", 0},
        {"2.51", 3},
        {"70000", 70000},
        {"2147483647", 2147483647},
        {"2147483647.4", 2147483647},
        {"2147483647.5", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"1e10", std::nullopt},
        {"1e400", std::nullopt},
        {"&H7FFFFFFF", 2147483647},
        {"&HFFFFFFFF", std::nullopt},
        {"none", 0},
    };
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(LeadingInteger(c.text), c.value) << '"' << c.text << '"';
    }
}

// The narrow reading ends at e or &, so "1e10" gives 1 and "&H7FFFFFFF" gives 0. Only a decimal
// too large for 32 bits is refused.
TEST(NumberTextTest, LeadingDecimalIntegerRoundsHalvesToEvenAndRefusesWhatDoesNotFit32Bits) {
    const IntegerCase cases[] = {
        {"1.5", 2},
        {"2.5", 2},
        {"-1", -1},
        {"70000", 70000},
        {"1e10", 1},
        {"&H7FFFFFFF", 0},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"none", 0},
    };
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(LeadingDecimalInteger(c.text), c.value) << '"' << c.text << '"';
    }
    // Four hundred nines lie beyond the range of double, and the narrow integer reading refuses
    // them as well.
    EXPECT_EQ(LeadingDecimalInteger(std::string(400, '9')), std::nullopt);
}

struct HexCase {
    const char* text;
    std::optional<std::uint32_t> value;
};

// No prefix or sign is taken: "0x80" stops at x after the 0, and "-1" reads nothing. Leading zeros
// do not count against the width, so "00000000FF" fits, while the nine significant digits of
// "100000000" need 33 bits and are refused.
TEST(NumberTextTest, LeadingHexReadsTheLeadingRunOfHexDigits) {
    const HexCase cases[] = {
        {"1f", 0x1F},
        {"FFFF", 0xFFFF},
        {"0x80", 0},
        {"", 0},
        {"zz", 0},
        {" 3 FF ", 0x3FF},
        {"12g4", 0x12},
        {"-1", 0},
        {"ffffffff", 0xFFFFFFFF},
        {"00000000FF", 0xFF},
        {"100000000", std::nullopt},
    };
    for (const HexCase& c : cases) {
        EXPECT_EQ(LeadingHex(c.text), c.value) << '"' << c.text << '"';
    }
}

// HexForm writes upper-case digits without leading zeros and shows -1 as its 32-bit pattern
// FFFFFFFF. SignedForm puts a blank where a plus sign would go for zero and positive values.
// PlainForm has no such blank.
TEST(NumberTextTest, NumberForms) {
    EXPECT_EQ(HexForm(0), "0");
    EXPECT_EQ(HexForm(0xFF), "FF");
    EXPECT_EQ(HexForm(0x2626), "2626");
    EXPECT_EQ(HexForm(0xABCDEF), "ABCDEF");
    EXPECT_EQ(HexForm(-1), "FFFFFFFF");
    EXPECT_EQ(SignedForm(0), " 0");
    EXPECT_EQ(SignedForm(1000), " 1000");
    EXPECT_EQ(SignedForm(-5), "-5");
    EXPECT_EQ(PlainForm(0), "0");
    EXPECT_EQ(PlainForm(65535), "65535");
    EXPECT_EQ(PlainForm(-5), "-5");
}

}  // namespace
}  // namespace tessel
