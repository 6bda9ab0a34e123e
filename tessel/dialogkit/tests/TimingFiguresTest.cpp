/*
 * Checks ComputeTimingFigures three ways: by worked register sets, by pairs of register sets that
 * must give identical texts, and by changing the fast FIFO skip alone. It then checks
 * FormatFixed's rounding on its own. All nine texts are compared as one array, so a failure prints
 * every figure of the example.
 */
#include <gtest/gtest.h>

#include "TimingFigures.h"

namespace tessel {
namespace {

using Registers = std::array<std::int32_t, 5>;
using Texts = std::array<std::string, 9>;

// Same order as the struct's fields.
Texts TextsOf(const TimingFigures& f) {
    return {f.NMFastUp, f.NMSlowUp, f.NMProxTim, f.NMRecalTim, f.NMPowDown,
            f.LPFastUp, f.LPSlowUp, f.LPProxTim, f.LPRecalTim};
}

struct WorkedExample {
    const char* what;
    Registers registers;
    Texts texts;
};

TEST(TimingFigures, WorkedExamplesGiveTheirNineTexts) {
    const WorkedExample examples[] = {
        {"all registers zero",
         {0, 0, 0, 0, 0},
         {"3.07ms", "9.22ms", "0.0492s", "0.0461s", "0.0615s", "203.07ms", "203.07ms", "1.0123s",
          "0.8123s"}},
        {"power-down from the shown proximity timeout",
         {0x0035, 0x2000, 0x3535, 0xBEEF, 0x0C0A},
         {"73.73ms", "1105.92ms", "3.5389s", "1.1059s", "7.0778s", "412.29ms", "412.29ms",
          "8.6458s", "4.9475s"}},
        {"seven skips, two proximity counts, fifty recalibrations",
         {0x0054, 0x1000, 0x0123, 0, 0x0832},
         {"73.73ms", "516.10ms", "2.3593s", "3.6864s", "2.9491s", "418.43ms", "418.43ms", "2.0737s",
          "3.3475s"}},
    };
    for (const auto& e : examples) {
        EXPECT_EQ(TextsOf(ComputeTimingFigures(e.registers)), e.texts) << e.what;
    }
}

TEST(TimingFigures, SaturatedAndIgnoredFieldsGiveTheSameFigures) {
    // Each pair's name states which decoded value both sides share.
    struct Pair {
        const char* what;
        Registers a, b;
    };
    const Pair pairs[] = {
        {"SEQUENCE_STAGE_NUM 15 as 11", {0x00F0, 0, 0x0005, 0, 0}, {0x00B0, 0, 0x0005, 0, 0}},
        {"FF_SKIP_CNT 15 as 11", {0x0030, 0, 0x000F, 0, 0}, {0x0030, 0, 0x000B, 0, 0}},
        {"DECIMATION 3 as 2", {0x0300, 0, 0x0012, 0, 0}, {0x0200, 0, 0x0012, 0, 0}},
        {"FP_PROXIMITY_RECAL 3 as 15", {0, 0, 0, 0, 3}, {0, 0, 0, 0, 15}},
        {"FP_PROXIMITY_RECAL 0 as 15", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 15}},
        {"AMB_COMP_CTRL1 plays no part",
         {0x0035, 0x2000, 0x3535, 0, 0x0C0A},
         {0x0035, 0x2000, 0x3535, 0xFFFF, 0x0C0A}},
        {"proximity and low-power recal counts 0 as 1",
         {0, 0, 0, 0, 0x0000},
         {0, 0, 0x0110, 0, 0x0400}},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(TextsOf(ComputeTimingFigures(p.a)), TextsOf(ComputeTimingFigures(p.b))) << p.what;
    }
}

TEST(TimingFigures, FastFifoSkipChangesFullPowerButCancelsOutOfLowPower) {
    // The sets differ in the fast FIFO skip count alone: Tf grows with F + 1, but Tl divides by F
    // + 1 again, so the low-power texts match.
    const auto one = ComputeTimingFigures({0x0030, 0, 0x0001, 0, 0});
    const auto five = ComputeTimingFigures({0x0030, 0, 0x0005, 0, 0});
    EXPECT_NE(one.NMFastUp, five.NMFastUp);
    EXPECT_EQ(one.LPFastUp, five.LPFastUp);
    EXPECT_EQ(one.LPRecalTim, five.LPRecalTim);
}

TEST(TimingFigures, LargestFullPowerPeriod) {
    // 3.072 ms × 12 × 12 = 442.368 ms, with the last sequence stage and FF_SKIP_CNT both at their
    // saturated 11.
    EXPECT_EQ(ComputeTimingFigures({0x00B0, 0, 0x000B, 0, 0}).NMFastUp, "442.37ms");
}

TEST(FormatFixed, RoundsTheFifteenDigitTextHalvesAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // 0.00125 and 0.00135 both round up, so halves go away from zero rather than to even. 999.995
    // carries into a new digit, and 1e-7 lies below half the last decimal. 0.1 + 0.2 reads back as
    // 0.3 from its 15-digit text, and -0.00001 loses its sign at zero.
    const Case cases[] = {
        {0, 2, "0.00"},           {0.00125, 4, "0.0013"},     {0.00135, 4, "0.0014"},
        {999.995, 2, "1000.00"},  {1e-7, 4, "0.0000"},        {1105.92, 2, "1105.92"},
        {0.1 + 0.2, 4, "0.3000"}, {12345.678, 2, "12345.68"}, {-0.00001, 2, "0.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value;
    }
}

}  // namespace
}  // namespace tessel
