#pragma once
// How the program reads numbers out of text boxes and lines, and the forms it shows them in.
// Decimal numbers are read in two ways: leniently by the dialogs, narrowly by the register
// editor, the register file and the relative movement box. Neither depends on the user's
// locale ('.' is the point).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// The leading number of a text: blanks anywhere are skipped; an optional sign, digits, a
// decimal point and an exponent are read up to the first character that cannot continue the
// number; "&H" starts hexadecimal digits and "&O" octal ones. A text that does not begin with
// a number reads as 0.
double LeadingNumber(std::string_view text);

// The decimal number at the start of a text, read narrowly: blanks anywhere are skipped; an
// optional sign, digits and an optional fraction are read up to the first character that
// cannot continue the number. No exponent, no "&H" or "&O": "1e3" reads as 1, "&H10" as 0. A
// text that does not begin with a number reads as 0.
double LeadingDecimal(std::string_view text);

// The leading number taken to the nearest integer, halves to the even neighbour (2.5 gives 2,
// 3.5 gives 4). Nothing when the result does not fit a signed 32-bit integer.
std::optional<std::int32_t> LeadingInteger(std::string_view text);

// LeadingDecimal taken to the nearest integer, halves to the even neighbour; nothing when the
// result does not fit a signed 32-bit integer.
std::optional<std::int32_t> LeadingDecimalInteger(std::string_view text);

// A number taken to the nearest 32-bit integer, halves to the even neighbour; nothing when it
// does not fit.
std::optional<std::int32_t> RoundToInt32(double number);

// A text read as hexadecimal: blanks are skipped and the leading run of hexadecimal digits
// (either case) is the number; no digits read as 0 ("0x80" reads as 0). Nothing when the
// number does not fit 32 bits.
std::optional<std::uint32_t> LeadingHex(std::string_view text);

// Upper-case hexadecimal digits without prefix or leading zeros: "0", "FF", "2626".
// Negative numbers show their 32-bit two's complement.
std::string HexForm(std::int64_t value);

// Decimal digits preceded by one blank when the number is 0 or more, by "-" when negative.
std::string SignedForm(std::int64_t value);

// Decimal digits alone ("-" before a negative number).
std::string PlainForm(std::int64_t value);

}  // namespace tessel
