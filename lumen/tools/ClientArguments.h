#pragma once
// How lumen-client reads the value of a Name=value argument.

#include <optional>
#include <string>

#include "runtime/Com.h"

// Decimal or 0x-hexadecimal; hexadecimal up to 0xFFFFFFFF wraps to the signed value. A leading
// zero stays decimal: "010" is ten, not eight.
std::optional<LONG> parseValue(const std::string& text);
