#pragma once
// The value scale of the threshold diagram and the placement of its levels, in twips of the
// diagram's frame (Y grows downwards). The box is 4815 twips tall; the six axis labels stand
// at fixed places and read the scale from the top label down in fifths of the span.

#include <array>
#include <cstdint>

namespace tessel {

struct DiagramScale {
    double top = 0;     // value of the top axis label, a multiple of 10
    double bottom = 0;  // ambient - 1.5 x offset low
    std::int32_t span = 0;
    std::int32_t base = 0;  // the value at height 0
    std::array<std::int32_t, 6> labels{};
};

inline constexpr int kDiagramBoxTop = 1200;
inline constexpr int kDiagramBoxHeight = 4815;
inline constexpr int kDiagramBoxBottom = kDiagramBoxTop + kDiagramBoxHeight;

DiagramScale ComputeDiagramScale(std::int32_t ambient, std::int32_t offsetHigh,
                                 std::int32_t offsetLow);

// Height in twips above the box's bottom edge; 0 for a scale without span. Heights far beyond
// the box are held a million twips out.
std::int32_t ValueToDiagramY(const DiagramScale& scale, std::int32_t value);

// The levels of the two maxima: ambient + offset high, ambient - offset low.
std::int32_t PositiveMaximum(std::int32_t ambient, std::int32_t offsetHigh);
std::int32_t NegativeMaximum(std::int32_t ambient, std::int32_t offsetLow);

// The scale is made again when a maximum leaves the box or an offset has shrunk to well
// inside the scale it was made for.
bool ScaleNeedsRedo(const DiagramScale& scale, std::int32_t ambient, std::int32_t offsetHigh,
                    std::int32_t offsetLow);

// One moving level: the left segment at the previous height, the right one at the new, and a
// vertical connector between them at the joint.
struct LevelPlacement {
    int leftY = 0;
    int rightY = 0;
    int connectorFromY = 0;
    int connectorToY = 0;
    bool leftShown = true;
    bool rightShown = true;  // also the connector's and the caption's
    int captionTop = 0;
};

enum class LevelSide { Top, Bottom };

// lastHeight and height are heights above the box's bottom edge. Only the level's own side is
// tested: a level beyond it is hidden with its caption.
LevelPlacement PlaceLevel(int lastHeight, int height, LevelSide side, int captionOffset);

}  // namespace tessel
