/*
 * Holds a trace's newest points: Push appends until the vector reaches capacity, then overwrites
 * the oldest slot and moves oldest_ on.
 */
#include "TraceRing.h"

#include <algorithm>

namespace tessel::platform {

void TraceRing::SetCapacity(int capacity) {
    const auto newCapacity = static_cast<std::size_t>(std::max(capacity, 1));
    const int keep = std::min(Count(), static_cast<int>(newCapacity));
    std::vector<double> kept;
    kept.reserve(keep);
    // Copies the newest keep points oldest first, so oldest_ can restart at 0 and later Pushes
    // append in order.
    for (int i = Count() - keep; i < Count(); ++i) kept.push_back(At(i));
    points_ = std::move(kept);
    capacity_ = newCapacity;
    oldest_ = 0;
}

void TraceRing::Push(double value) {
    ++pushed_;
    if (points_.size() < capacity_) {
        points_.push_back(value);
        return;
    }
    points_[oldest_] = value;
    oldest_ = (oldest_ + 1) % capacity_;
}

void TraceRing::Clear() {
    points_.clear();
    oldest_ = 0;
    pushed_ = 0;
}

}  // namespace tessel::platform
