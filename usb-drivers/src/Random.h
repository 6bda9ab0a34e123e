#pragma once
// A small deterministic generator (splitmix64): the board's noise and its demo finger follow
// from the scenario's seed alone.

#include <cstdint>

namespace simboard {

constexpr std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // A number from low to high, both included.
    int Between(int low, int high) {
        state_ = Mix(state_);
        return low + static_cast<int>(state_ % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t state_;
};

}  // namespace simboard
