/*
 * Builds the threshold diagram's value scale and turns values and heights into Y coordinates of
 * its frame. ComputeDiagramScale fixes top, span, labels and base from ambient and the two
 * offsets, and ValueToDiagramY maps a value to a height from that base and span. ScaleNeedsRedo
 * runs the two maxima through the same mapping to decide when to rebuild, and PlaceLevel turns a
 * level's old and new heights into positions and visibility.
 */
#include "DiagramScale.h"

#include <algorithm>

#include "Saturated.h"

namespace tessel {

namespace {

// A height far beyond the box is held there: the level is off the box either way, and every
// coordinate of the frame stays far inside 32 bits.
constexpr double kHeightLimit = 1'000'000;

// The first multiple of 10 from the rounded top on (a top that is one stays).
double RaisedToTen(double top) {
    // Tries each whole number from the rounded top to the rounded top + 10: 123.4 gives 130, 120
    // stays 120, -23 gives -20.
    for (std::int64_t v = NearestInt32(top); v <= NearestInt32(top + 10); ++v) {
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
    // The span is taken before top is raised, and the labels step down from the raised top in
    // fifths of it. Ambient 1000 with both offsets 100 gives top 1150, span 300, labels 1150,
    // 1090, 1030, 970, 910, 850, and base 790.
    s.span = NearestInt32(s.top - s.bottom);
    s.top = RaisedToTen(s.top);
    double value = s.top;
    for (auto& label : s.labels) {
        label = NearestInt32(value);
        value -= s.span / 5.0;
    }
    s.base = NearestInt32(value);
    return s;
}

std::int32_t ValueToDiagramY(const DiagramScale& scale, std::int32_t value) {
    if (scale.span == 0) return 0;
    // With that scale, value 1150 gives (1150 - 790) x 4815 / 300 x 0.69 ≈ 3987 twips above the
    // bottom edge.
    const double height = (static_cast<double>(value) - scale.base) *
                          ((static_cast<double>(kDiagramBoxHeight) / scale.span) * 0.69);
    return NearestInt32(std::clamp(height, -kHeightLimit, kHeightLimit));
}

std::int32_t PositiveMaximum(std::int32_t ambient, std::int32_t offsetHigh) {
    return Saturated(std::int64_t{ambient} + offsetHigh);
}

std::int32_t NegativeMaximum(std::int32_t ambient, std::int32_t offsetLow) {
    return Saturated(std::int64_t{ambient} - offsetLow);
}

bool ScaleNeedsRedo(const DiagramScale& scale, std::int32_t ambient, std::int32_t offsetHigh,
                    std::int32_t offsetLow) {
    const int posMaxY =
        kDiagramBoxBottom - ValueToDiagramY(scale, PositiveMaximum(ambient, offsetHigh));
    const int negMaxY =
        kDiagramBoxBottom - ValueToDiagramY(scale, NegativeMaximum(ambient, offsetLow));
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
