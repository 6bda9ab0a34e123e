#pragma once
// How lumen-client reads the value of a Name=value argument.

#include <optional>
#include <string>

#include "runtime/Com.h"

// A decimal is a signed 32-bit value; a 0x-hexadecimal up to 0xFFFFFFFF is the value's bits, so
// 0xFFFFFFFF is -1. Anything outside is refused, never wrapped. A leading zero stays decimal:
// "010" is ten, not eight.
std::optional<LONG> parseValue(const std::string& text);
