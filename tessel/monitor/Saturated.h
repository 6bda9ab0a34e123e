#pragma once
// Whole numbers for the thresholds and their diagram that cannot overflow, whatever the boxes
// held: sums are taken in 64 bits, and a result beyond 32 bits is held at the nearer end.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tessel {

inline std::int32_t Saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The nearest whole number, halves to the even neighbour; not a number gives 0.
inline std::int32_t NearestInt32(double value) {
    if (std::isnan(value)) return 0;
    const double held = std::clamp<double>(value, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::nearbyint(held));
}

}  // namespace tessel
