/*
 * Turns a crystal frequency into the part's core clock and the two serial rates derived from it.
 */
#include "CrystalRates.h"

#include <limits>

#include "NumberText.h"

namespace torrin {

std::optional<std::int32_t> CoreFrequencyOf(double megahertz) {
    const double hertz = RoundHalfEven(megahertz * 1000000.0);
    if (!(hertz > 0) || hertz > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(hertz);
}

std::optional<std::int32_t> PCBaudrateFor(std::int32_t coreFrequency) {
    if (coreFrequency <= 0) return std::nullopt;
    // For an 11059200 Hz core, r = 132710400 / 11059200 = 12, giving 115200 / 12 = 9600 baud. A
    // core of 265420800 Hz or more rounds r to 0.
    const double r = RoundHalfEven(kBaudClockProduct / coreFrequency);
    if (r == 0) return std::nullopt;
    return static_cast<std::int32_t>(RoundHalfEven(115200.0 / r));
}

std::int32_t KernelBaudrateFor(std::int32_t coreFrequency) {
    return static_cast<std::int32_t>(RoundHalfEven(coreFrequency / 1152.0));
}

}  // namespace torrin
