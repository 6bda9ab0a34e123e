#pragma once
// The points of one chart trace: the newest `capacity` values, oldest first. Memory grows
// with the points actually added, so a large buffer setting costs nothing until it fills.

#include <cstddef>
#include <vector>

namespace tessel::platform {

class TraceRing {
public:
    TraceRing() = default;

    // Keeps the newest points that fit.
    void SetCapacity(int capacity);
    void Push(double value);
    void Clear();

    int Count() const { return static_cast<int>(points_.size()); }
    // Points pushed since the last Clear, kept or not: the chart steps the trace has taken.
    long long Pushed() const { return pushed_; }
    // i = 0 is the oldest point kept.
    double At(int i) const { return points_[(oldest_ + i) % points_.size()]; }

private:
    std::vector<double> points_;
    std::size_t capacity_ = 1;
    std::size_t oldest_ = 0;
    long long pushed_ = 0;
};

}  // namespace tessel::platform
