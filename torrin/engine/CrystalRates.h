#pragma once
// The serial rates a part's crystal gives: its core clock, the PC's rate and the boot loader's own
// rate.

#include <cstdint>
#include <optional>

namespace torrin {

// The part's boot loader divides its core clock by 1152 × r to run near 115200 / r baud; the PC
// uses 115200 / r exactly. Every rounding takes halves to the even neighbour.
inline constexpr double kBaudClockProduct = 132710400.0;  // 115200 × 1152

// The core clock in Hz of a frequency in MHz; nothing unless it is above 0 and fits.
std::optional<std::int32_t> CoreFrequencyOf(double megahertz);

// The PC's rate for a core clock; nothing when the divisor r rounds to 0 or the clock is not
// above 0.
std::optional<std::int32_t> PCBaudrateFor(std::int32_t coreFrequency);

// The boot loader's own rate for a core clock.
std::int32_t KernelBaudrateFor(std::int32_t coreFrequency);

}  // namespace torrin
