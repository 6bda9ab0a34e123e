#include "ClientArguments.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

bool isHexadecimal(const std::string& text) {
    const std::size_t sign = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    return text.compare(sign, 2, "0x") == 0 || text.compare(sign, 2, "0X") == 0;
}

}  // namespace

std::optional<LONG> parseValue(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const bool hexadecimal = isHexadecimal(text);
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, hexadecimal ? 16 : 10);
    const long long highest = hexadecimal ? 0xFFFFFFFFLL : 0x7FFFFFFFLL;
    if (errno != 0 || *end != '\0' || value < -0x80000000LL || value > highest) {
        return std::nullopt;
    }
    return static_cast<LONG>(static_cast<std::uint32_t>(value));
}
