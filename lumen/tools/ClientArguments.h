#pragma once
// How lumen-client reads the value of a Name=value argument.

#include <optional>
#include <string>

#include "runtime/Com.h"

// Two forms only, each an optional "-" and digits with nothing before or after them: a decimal,
// a signed 32-bit value, and "0x" or "0X" with hexadecimal digits up to 0xFFFFFFFF, the value's
// bits, so 0xFFFFFFFF is -1. Anything else, a blank or a "+" included, is refused, and nothing
// beyond the range is wrapped. A leading zero stays decimal: "010" is ten, not eight.
std::optional<LONG> parseValue(const std::string& text);
