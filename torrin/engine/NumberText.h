#pragma once
// How the downloader reads numbers from text (file lines, the configuration frame's boxes) and
// writes them back as text: always with '.' as the decimal point, whatever the user's locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torrin {

// Rounds to the nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);

// Two hexadecimal digits at `pos`, upper or lower case; nothing when absent or not hex.
std::optional<std::uint8_t> HexByteAt(std::string_view text, std::size_t pos);

// A text of decimal digits only (no sign, no blanks); nothing otherwise or when above `max`.
std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t max);

// The leading decimal number of a text, fraction included, after leading blanks; 0 when the
// text does not begin with one.
double LeadingNumber(std::string_view text);

// A value written as a plain number: no exponent, no trailing zeros ("12.5", "0").
std::string PlainNumber(double value);

// Upper-case hexadecimal without prefix or leading zeros ("E000", "0").
std::string HexText(std::uint32_t value);

// Hexadecimal digits only, upper or lower case; nothing otherwise or when above `max`.
std::optional<std::uint32_t> HexNumber(std::string_view text, std::uint32_t max);

std::string_view TrimBlanks(std::string_view text);

}  // namespace torrin
