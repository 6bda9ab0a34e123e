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
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, isHexadecimal(text) ? 16 : 10);
    if (errno != 0 || *end != '\0' || value < -2147483648LL || value > 0xFFFFFFFFLL) {
        return std::nullopt;
    }
    return static_cast<LONG>(static_cast<std::uint32_t>(value));
}
