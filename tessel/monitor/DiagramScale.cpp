#include "DiagramScale.h"

#include <cmath>

namespace tessel {

namespace {

std::int32_t Nearest(double value) {
    return static_cast<std::int32_t>(std::nearbyint(value));
}

// The first multiple of 10 from the rounded top on (a top that is one stays).
double RaisedToTen(double top) {
    for (std::int64_t v = Nearest(top); v <= Nearest(top + 10); ++v) {
        if (v % 10 == 0) return static_cast<double>(v);
    }
    return top;
}

}  // namespace

DiagramScale ComputeDiagramScale(std::int32_t ambient, std::int32_t offsetHigh,
                                 std::int32_t offsetLow) {
    DiagramScale s;
    s.top = ambient + 1.5 * offsetHigh;
    s.bottom = ambient - 1.5 * offsetLow;
    s.span = Nearest(s.top - s.bottom);
    s.top = RaisedToTen(s.top);
    double value = s.top;
    for (auto& label : s.labels) {
        label = Nearest(value);
        value -= s.span / 5.0;
    }
    s.base = Nearest(value);
    return s;
}

std::int32_t ValueToDiagramY(const DiagramScale& scale, std::int32_t value) {
    if (scale.span == 0) return 0;
    return Nearest((static_cast<double>(value) - scale.base) *
                   ((static_cast<double>(kDiagramBoxHeight) / scale.span) * 0.69));
}

bool ScaleNeedsRedo(const DiagramScale& scale, std::int32_t ambient, std::int32_t offsetHigh,
                    std::int32_t offsetLow) {
    const int posMaxY = kDiagramBoxBottom - ValueToDiagramY(scale, ambient + offsetHigh);
    const int negMaxY = kDiagramBoxBottom - ValueToDiagramY(scale, ambient - offsetLow);
    return posMaxY < kDiagramBoxTop || negMaxY > kDiagramBoxBottom ||
           scale.top > ambient + 2.0 * offsetHigh || scale.bottom < ambient - 2.0 * offsetLow;
}

LevelPlacement PlaceLevel(int lastHeight, int height, LevelSide side, int captionOffset) {
    LevelPlacement p;
    p.leftY = kDiagramBoxBottom - lastHeight;
    p.rightY = kDiagramBoxBottom - height;
    p.connectorFromY = p.leftY;
    p.connectorToY = p.rightY;
    const bool top = side == LevelSide::Top;
    const auto beyond = [top](int y) { return top ? y < kDiagramBoxTop : y > kDiagramBoxBottom; };
    if (beyond(p.rightY)) {
        p.leftShown = false;
        p.rightShown = false;
    } else if (beyond(p.leftY)) {
        p.leftShown = false;
        p.connectorFromY = top ? kDiagramBoxTop : kDiagramBoxBottom;
    }
    p.captionTop = p.rightY - captionOffset;
    return p;
}

}  // namespace tessel
