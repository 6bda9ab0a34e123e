#include <gtest/gtest.h>

#include "Thresholds.h"

namespace tessel {
namespace {

TEST(ThresholdsTest, EachThresholdLiesItsSensitivityStepsAwayFromTheAmbient) {
    struct Case {
        ThresholdInputs in;
        std::int32_t pos;
        std::int32_t neg;
    };
    const Case cases[] = {
        // 250 + 46.875 x 5 = 484.375 either way.
        {{30000, 1000, 1000, 5, 5}, 30484, 29516},
        // Index 1 adds 296.875: the index counts, not the percentage.
        {{30000, 1000, 1000, 1, 0}, 30297, 29750},
        // Halves go to the even neighbour.
        {{30000, 2, 2, 0, 0}, 30000, 30000},
        {{30001, 2, 2, 0, 0}, 30002, 30000},
        // Index 15 puts the threshold 61/64 of the offset away.
        {{1000, 640, 640, 15, 15}, 1610, 390},
        // Below zero stays negative.
        {{100, 0, 1000, 0, 15}, 100, -853},
    };
    for (const auto& c : cases) {
        const auto t = ComputeThresholds(c.in);
        EXPECT_EQ(t.pos, c.pos) << c.in.ambient << " " << c.in.offsetHigh;
        EXPECT_EQ(t.neg, c.neg) << c.in.ambient << " " << c.in.offsetLow;
    }
}

TEST(ThresholdsTest, FormulaTextsShowTheNumbersInSignedForm) {
    const ThresholdInputs in{30000, 1000, 1200, 5, 3};
    const auto t = ComputeThresholds(in);
    const auto max = MaxThresholdFormula(in, t.pos);
    EXPECT_EQ(max.caption, "Maximum Threshold Calculation");
    EXPECT_EQ(max.formula,
              "Max Thresh = Ambient + (Offset High/4) + ((Offset High - (Offset High/4))/16) x "
              "Pos Sens");
    EXPECT_EQ(max.worked,
              "Max Threshold =  30000 + ( 1000/4) + (( 1000- 1000/4)/16) x  5 =  30484");

    const auto min = MinThresholdFormula(in, t.neg);
    EXPECT_EQ(min.caption, "Minimum Threshold Calculation");
    EXPECT_EQ(min.formula,
              "Min Thresh = Ambient - (Offset Low/4) - ((Offset Low - (Offset Low/4))/16) x Neg "
              "Sens");
    // 30000 - 300 - 168.75 = 29531.25: the line adds up to the threshold it shows.
    EXPECT_EQ(min.worked,
              "Min Threshold =  30000 - ( 1200/4) - (( 1200- 1200/4)/16) x  3 =  29531");
    // A negative threshold takes its "-" in place of the blank.
    EXPECT_TRUE(MinThresholdFormula({10, 0, 1000, 0, 0}, -240).worked.ends_with(" = -240"));
}

}  // namespace
}  // namespace tessel
