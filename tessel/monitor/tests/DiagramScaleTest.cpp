#include <gtest/gtest.h>

#include <QLabel>
#include <limits>

#include "DiagramScale.h"
#include "ThresholdDiagram.h"
#include "Thresholds.h"

namespace tessel {
namespace {

TEST(DiagramScaleTest, ScaleOfTheWorkedExamples) {
    const auto s = ComputeDiagramScale(30000, 1000, 1000);
    EXPECT_EQ(s.top, 31500);
    EXPECT_EQ(s.bottom, 28500);
    EXPECT_EQ(s.span, 3000);
    EXPECT_EQ(s.labels, (std::array<std::int32_t, 6>{31500, 30900, 30300, 29700, 29100, 28500}));
    EXPECT_EQ(s.base, 27900);
    EXPECT_EQ(ValueToDiagramY(s, 30000), 2326);
    EXPECT_EQ(ValueToDiagramY(s, 31000), 3433);
    EXPECT_EQ(ValueToDiagramY(s, 29000), 1218);
    EXPECT_EQ(ValueToDiagramY(s, 31100), 3544);

    // 34619 is raised to 34620; the span 2701.5 rounds to even.
    const auto odd = ComputeDiagramScale(32768, 1234, 567);
    EXPECT_EQ(odd.top, 34620);
    EXPECT_EQ(odd.span, 2702);
    EXPECT_EQ(odd.labels, (std::array<std::int32_t, 6>{34620, 34080, 33539, 32999, 32458, 31918}));
}

TEST(DiagramScaleTest, BothOffsetsZeroPutEveryLevelOnTheBottomEdge) {
    const auto s = ComputeDiagramScale(30000, 0, 0);
    EXPECT_EQ(s.span, 0);
    EXPECT_EQ(ValueToDiagramY(s, 30000), 0);
    EXPECT_EQ(ValueToDiagramY(s, 65535), 0);
}

TEST(DiagramScaleTest, TheScaleIsRedoneWhenAnOffsetShrinksOrAMaximumLeavesTheBox) {
    const auto s = ComputeDiagramScale(30000, 1000, 1000);
    EXPECT_FALSE(ScaleNeedsRedo(s, 30000, 1000, 1000));
    EXPECT_FALSE(ScaleNeedsRedo(s, 30000, 1100, 1000));
    EXPECT_TRUE(ScaleNeedsRedo(s, 30000, 700, 1000));   // 31500 > 30000 + 1400
    EXPECT_TRUE(ScaleNeedsRedo(s, 30000, 1000, 700));   // 28500 < 30000 - 1400
    EXPECT_TRUE(ScaleNeedsRedo(s, 30000, 3000, 1000));  // the maximum leaves at the top
    EXPECT_TRUE(ScaleNeedsRedo(s, 30000, 1000, 2500));  // ... and at the bottom
}

struct ExtremeCase {
    std::int32_t ambient;
    std::int32_t offsetHigh;
    std::int32_t offsetLow;
};

// Whatever ambient value and offsets (none negative) reach the diagram, its sums and conversions
// neither overflow nor wrap: the labels still read downwards and every height stays a bounded
// number of twips.
TEST(DiagramScaleTest, NoNumbersOverflowTheScaleOrTheLevels) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const ExtremeCase cases[] = {{65535, 1600, kMax}, {65535, kMax, kMax}, {0, kMax, 1},
                                 {kMax, kMax, kMax},  {kMin, kMax, kMax},  {30000, 1, 1},
                                 {kMax, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.ambient << " " << c.offsetHigh << " " << c.offsetLow);
        const auto s = ComputeDiagramScale(c.ambient, c.offsetHigh, c.offsetLow);
        for (std::size_t k = 1; k < s.labels.size(); ++k) EXPECT_LE(s.labels[k], s.labels[k - 1]);
        for (const std::int32_t value : {kMin, c.ambient, kMax}) {
            EXPECT_LE(std::abs(std::int64_t{ValueToDiagramY(s, value)}), 1'000'000) << value;
        }
        // Under the sanitizers an overflow here ends the test.
        ScaleNeedsRedo(s, c.ambient, c.offsetHigh, c.offsetLow);

        const Thresholds t = ComputeThresholds({c.ambient, c.offsetHigh, c.offsetLow, 15, 15});
        ThresholdDiagram diagram;
        diagram.SetScale(s);
        diagram.Draw({c.ambient, c.offsetHigh, c.offsetLow, t.pos, t.neg});
        diagram.Draw({c.ambient, c.offsetHigh, c.offsetLow, t.pos, t.neg});
        for (const auto* lines : {&diagram.PosMaxLine, &diagram.NegMaxLine}) {
            EXPECT_LE(std::abs(std::int64_t{(*lines)[1].y1}), 1'100'000);
        }
    }
}

// The widest captions the boxes allow (" 163840" at the top, "-98294" at the bottom) stand
// whole in their labels, left of the ticks and the box.
TEST(DiagramScaleTest, TheAxisLabelsFitLeftOfTheTicks) {
    ThresholdDiagram diagram;
    diagram.show();
    const std::array<ExtremeCase, 3> scales{
        {{65535, 65535, 65535}, {0, 1, 65535}, {30000, 1000, 1000}}};
    for (const auto& c : scales) {
        diagram.SetScale(ComputeDiagramScale(c.ambient, c.offsetHigh, c.offsetLow));
        for (int k = 1; k < 12; k += 2) {
            const QLabel* label = diagram.Label8[k];
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width());
            EXPECT_GE(label->x(), 0);
            EXPECT_LT(label->geometry().right(), diagram.TicksLeft());
        }
    }
}

TEST(DiagramScaleTest, ALevelShowsAStepAndHidesBeyondItsOwnSide) {
    // Raising offset high 1000 -> 1100: a step from Y 2582 up to Y 2471.
    auto p = PlaceLevel(3433, 3544, LevelSide::Top, 130);
    EXPECT_EQ(p.leftY, 2582);
    EXPECT_EQ(p.rightY, 2471);
    EXPECT_TRUE(p.leftShown && p.rightShown);
    EXPECT_EQ(p.connectorFromY, 2582);
    EXPECT_EQ(p.connectorToY, 2471);
    EXPECT_EQ(p.captionTop, 2341);

    // New height above the box: all hidden, caption still follows.
    p = PlaceLevel(3433, 5000, LevelSide::Top, 50);
    EXPECT_FALSE(p.leftShown || p.rightShown);
    EXPECT_EQ(p.captionTop, kDiagramBoxBottom - 5000 - 50);

    // Old height below the box, new inside: only the right segment, joined from the bottom edge.
    p = PlaceLevel(-200, 1000, LevelSide::Bottom, 0);
    EXPECT_FALSE(p.leftShown);
    EXPECT_TRUE(p.rightShown);
    EXPECT_EQ(p.connectorFromY, kDiagramBoxBottom);
    EXPECT_EQ(p.connectorToY, kDiagramBoxBottom - 1000);
    EXPECT_EQ(p.captionTop, kDiagramBoxBottom - 1000);

    // A positive level below the box is neither hidden nor clipped.
    p = PlaceLevel(100, -300, LevelSide::Top, 50);
    EXPECT_TRUE(p.leftShown && p.rightShown);
}

}  // namespace
}  // namespace tessel
