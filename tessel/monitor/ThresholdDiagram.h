#pragma once
// The picture of a stage's adaptive thresholds: five levels in a tall box on a value scale
// with six axis labels. Every level but the ambient is two segments, the left at the height of
// the previous drawing and the right at the current one, joined by a connector, so an edit
// shows as a step. Geometry is kept in twips of the design (Y grows downwards) and scaled to
// pixels only when painted.

#include <QLabel>
#include <QWidget>
#include <array>

#include "DiagramScale.h"

namespace tessel {

struct DiagramLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool visible = true;
};

// The values the levels stand for.
struct DiagramLevels {
    std::int32_t ambient = 0;
    std::int32_t offsetHigh = 0;
    std::int32_t offsetLow = 0;
    std::int32_t posThresh = 0;
    std::int32_t negThresh = 0;
};

class ThresholdDiagram : public QWidget {
public:
    explicit ThresholdDiagram(QWidget* parent = nullptr);

    // Fixes the scale and writes the axis labels.
    void SetScale(const DiagramScale& scale);
    const DiagramScale& Scale() const { return scale_; }
    // Places every level: the left segments where the last drawing left them.
    void Draw(const DiagramLevels& levels);

    std::array<DiagramLine, 2> AmbientLine, PosMaxLine, PosThreshLine, NegThreshLine, NegMaxLine;
    DiagramLine AmbientCon, PosMaxCon, PosThreshCon, NegThreshCon, NegMaxCon;
    QLabel* OffHiLbl;
    QLabel* MaxTLbl;
    QLabel* MinTLbl;
    QLabel* OffLoLbl;
    // Elements 1, 3, ... 11 are the axis labels; the even ones are captionless decoration.
    std::array<QLabel*, 12> Label8{};

    // Where the ticks at the box's left edge begin, in pixels: the axis labels end before it.
    int TicksLeft() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct MovingLevel {
        std::array<DiagramLine, 2>* lines;
        DiagramLine* connector;
        QLabel* caption;
        int captionOffset;
        LevelSide side;
    };
    void DrawLevel(const MovingLevel& level, int& lastHeight, std::int32_t value);
    void PlaceCaption(QLabel* label, int top);

    DiagramScale scale_;
    // Heights of the four moving levels at the last drawing: pos max, pos thresh, neg thresh,
    // neg max.
    std::array<int, 4> lastLevelHeight_{};
};

}  // namespace tessel
