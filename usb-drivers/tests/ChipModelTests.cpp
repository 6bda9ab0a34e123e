// The QM4730 model: results that answer to connections, offsets and touches; the ambient,
// thresholds and status bits; power modes, the sequence period and the command bits.

#include <algorithm>
#include <cmath>

#include "SimBoardFixture.h"

namespace simboard::testing {
namespace {

constexpr int kMidScale = 32768;

int CinLow(int stage) {
    return 0x080 + 8 * stage;
}
int CinHigh(int stage) {
    return 0x081 + 8 * stage;
}
int AfeOffset(int stage) {
    return 0x082 + 8 * stage;
}
int Result(int stage) {
    return 0x00B + stage;
}
int Ambient(int stage) {
    return 0x0F1 + 36 * stage;
}

class ChipModelTest : public SimBoardTest {
protected:
    void SetUp() override {
        SimBoardTest::SetUp();
        BroughtUp();
    }
    int ResultAfter(int ms, int stage) {
        Advance(ms);
        return ReadOne(Result(stage), kChip);
    }
    // The mean time between captures, taken over that many of them on a 1 ms grid.
    double MeanCapturePeriodMs(int captures) {
        Write(10, 0x0F00, kBoard);
        std::int64_t first = -1;
        for (int seen = 0; seen <= captures;) {
            Advance(1);
            if (Read(11, 1, kBoard).status() != 1) continue;
            Read(11, 12, kBoard, 1);
            if (first < 0) first = nowMs;
            ++seen;
        }
        return static_cast<double>(nowMs - first) / captures;
    }
};

TEST_F(ChipModelTest, InitialSetupConvertsNearMidScale) {
    Advance(kSequenceMs);
    for (int stage = 0; stage < 12; ++stage) {
        EXPECT_NEAR(ReadOne(Result(stage), kChip), kMidScale, 400) << stage;
        EXPECT_NEAR(ReadOne(Ambient(stage), kChip), kMidScale, 400) << stage;
    }
    EXPECT_EQ(ReadOne(0x008, kChip), 0);
    EXPECT_EQ(ReadOne(0x009, kChip), 0);
    EXPECT_EQ(ReadOne(0x00A, kChip), 0x0FFF);
}

TEST_F(ChipModelTest, TouchMovesTheResultBySideOfConnection) {
    const int plusIdle = ResultAfter(kSequenceMs, 4);
    const int differentialIdle = ReadOne(Result(11), kChip);
    SimBoard_TouchSensor(4, 100);             // "+ Input" of stage 4
    SimBoard_PressButton(SIM_BUTTON_CENTRE);  // "- Input" of stage 11
    EXPECT_NEAR(ResultAfter(kSequenceMs, 4), plusIdle + 3000, 20);
    EXPECT_NEAR(ReadOne(Result(11), kChip), differentialIdle - 3000, 20);
    EXPECT_EQ(ReadOne(0x009, kChip), 1 << 4);
    EXPECT_EQ(ReadOne(0x008, kChip), 1 << 11);
    EXPECT_EQ(ReadOne(0x042, kChip), 1 << 4 | 1 << 11);
}

// One "- Input" or "+ Input" on CIN0 with every other input on Bias.
struct OffsetCase {
    const char* what;
    int cinLow;
    int afe;
    int expected;  // relative to mid-scale: the input's 9000 counts and the offset's steps
};

TEST_F(ChipModelTest, AfeOffsetsAndSwapBitsShiftTheResult) {
    const OffsetCase cases[] = {
        {"minus input, no offset", 0xFFFD, 0x0000, -9000},
        {"minus input, negative offset 10", 0xFFFD, 0x000A, -9000 + 10 * 640},
        {"minus input, swapped negative offset", 0xFFFD, 0x008A, -9000 - 10 * 640},
        {"minus input, swapped positive offset", 0xFFFD, 0x8A00, -9000 + 10 * 640},
        {"plus input, positive offset 14", 0xFFFE, 0x0E00, 9000 - 14 * 640},
        {"plus input, swapped negative offset", 0xFFFE, 0x0E85, 9000 - 14 * 640 - 5 * 640},
        {"all on bias", 0xFFFF, 0x0000, 0},
        {"floating input", 0xFFFC, 0x0000, 0},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.what);
        Write(CinLow(0), c.cinLow, kChip);
        Write(CinHigh(0), 0x3FFF, kChip);
        Write(AfeOffset(0), c.afe, kChip);
        EXPECT_NEAR(ResultAfter(kSequenceMs, 0), kMidScale + c.expected, 6);
    }
    Write(CinLow(0), 0xFFFE, kChip);
    Write(CinHigh(0), 0xFFFF, kChip);  // both offsets switched off
    EXPECT_NEAR(ResultAfter(kSequenceMs, 0), kMidScale + 9000, 6);
}

// The steps of a negative-offset search: one offset step at a time from 0 reaches mid-scale.
TEST_F(ChipModelTest, SteppingTheNegativeOffsetReachesMidScale) {
    Write(CinLow(2), 0xFFDF, kChip);  // CIN2 on "- Input"
    Write(AfeOffset(2), 0, kChip);
    int offset = 0;
    int result = ResultAfter(kSequenceMs, 2);
    while (result < 30000 && offset < 63) {
        Write(AfeOffset(2), ++offset, kChip);
        result = ResultAfter(40, 2);
    }
    EXPECT_GE(result, 30000);
    EXPECT_LE(result, 35000);
}

TEST_F(ChipModelTest, ThresholdsSitAroundTheAmbient) {
    Advance(kSequenceMs);
    for (int stage : {0, 8}) {
        const int ambient = ReadOne(Ambient(stage), kChip);
        // Offsets 1600 and sensitivity 6: a quarter of 1600 plus 6 times 3/64 of it.
        EXPECT_EQ(ReadOne(0x0E0 + 36 * stage + 25, kChip), ambient + 1600);  // MAX_AVG
        EXPECT_EQ(ReadOne(0x0E0 + 36 * stage + 26, kChip), ambient + 850);   // MAX_THRESHOLD
        EXPECT_EQ(ReadOne(0x0E0 + 36 * stage + 32, kChip), ambient - 1600);  // MIN_AVG
        EXPECT_EQ(ReadOne(0x0E0 + 36 * stage + 33, kChip), ambient - 850);   // MIN_THRESHOLD
    }
    Write(0x085, 800, kChip);     // STAGE0_OFFSET_HIGH
    Write(0x083, 0x0006, kChip);  // positive sensitivity 0
    Advance(kSequenceMs);
    EXPECT_EQ(ReadOne(0x0E0 + 26, kChip), ReadOne(Ambient(0), kChip) + 200);
}

// The program computes a threshold from the ambient, the offset and the sensitivity index
// (the offset as MAX_AVG - SF_AMB while it streams); the chip's own must agree with it.
struct Thresholds {
    int ambient;
    int maxThreshold;
    int minThreshold;
    int expectedMax;
    int expectedMin;
};

Thresholds ThresholdsOf(const Reply& block, int sensitivity) {
    const int ambient = block.word(0);  // SF_AMB, then the block up to MIN_THRESHOLD
    const double high = block.word(8) - ambient;
    const double low = ambient - block.word(15);
    const int pos = (sensitivity >> 8) & 0xF;
    const int neg = sensitivity & 0xF;
    return {ambient, block.word(9), block.word(16),
            static_cast<int>(std::nearbyint(ambient + high / 4 + (high - high / 4) / 16 * pos)),
            static_cast<int>(std::nearbyint(ambient - low / 4 - (low - low / 4) / 16 * neg))};
}

TEST_F(ChipModelTest, ThresholdsKeepFollowingTheFormulaThroughTouches) {
    // Stages 0-3 read the slider's first segments, stage 11 has Centre on its "- Input".
    const int stages[] = {0, 1, 2, 3, 11};
    const int sensitivities[] = {0x0000, 0x0501, 0x0905, 0x0F0F, 0x0B07};
    for (int i = 0; i < 5; ++i) Write(0x083 + 8 * stages[i], sensitivities[i], kChip);
    auto check = [&](const char* when) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(when) + ", stage " + std::to_string(stages[i]));
            const Thresholds t =
                ThresholdsOf(Read(0x0E0 + 36 * stages[i] + 17, 17, kChip), sensitivities[i]);
            EXPECT_EQ(t.maxThreshold, t.expectedMax);
            EXPECT_EQ(t.minThreshold, t.expectedMin);
        }
    };
    const int strengths[] = {30, 55, 80, 100, 45};
    for (int touch = 0; touch < 5; ++touch) {
        for (int i = 0; i < 4; ++i) SimBoard_TouchSensor(stages[i], strengths[(touch + i) % 5]);
        SimBoard_TouchSensor(12, strengths[touch]);
        Advance(10 * kSequenceMs);
        check("touching");
        SimBoard_ReleaseAll();
        Advance(10 * kSequenceMs);
        check("released");
    }
    // Offsets whose threshold falls on a half: it goes to the even count.
    for (int offset : {2, 6, 10, 1001}) {
        SCOPED_TRACE(offset);
        Write(0x085, offset, kChip);  // STAGE0_OFFSET_HIGH
        Write(0x084, offset, kChip);
        Advance(kSequenceMs);
        check("offset written");
    }
}

TEST_F(ChipModelTest, CompleteStatusIsClearedByEveryReadUntilTheNextSequence) {
    Advance(kSequenceMs);
    EXPECT_EQ(ReadOne(0x00A, kChip), 0x0FFF);
    EXPECT_EQ(ReadOne(0x00A, kChip), 0);
    EXPECT_EQ(Read(0x008, 3, kChip).words(3), (std::vector<std::uint16_t>{0, 0, 0}));
    Advance(kSequenceMs);
    EXPECT_EQ(SimBoard_ReadChipRegister(0x00A), 0x0FFF);  // a direct look leaves it
    EXPECT_EQ(Read(0x008, 3, kChip).words(3), (std::vector<std::uint16_t>{0, 0, 0x0FFF}));
    EXPECT_EQ(ReadOne(0x00A, kChip), 0);

    // Stages 0-5 in low power (a sequence every 218 ms), polled every 40 ms as the status
    // dialog polls: the bits show once per sequence.
    Write(0x000, 0x0052, kChip);
    int shown = 0;
    for (int t = 0; t < 2000; t += 40) {
        Advance(40);
        const std::uint16_t complete = ReadOne(0x00A, kChip);
        EXPECT_TRUE(complete == 0 || complete == 0x003F) << complete;
        shown += complete != 0;
    }
    EXPECT_NEAR(shown, 2000 / 218, 1);
}

TEST_F(ChipModelTest, InterruptEnablesGateTheStatusBits) {
    Write(0x006, 0x0FFF & ~(1 << 4), kChip);  // no high-limit status for stage 4
    Write(0x005, 0x0FFF & ~(1 << 11), kChip);
    Write(0x007, 0x00A5, kChip);
    ReadOne(0x00A, kChip);  // clears what the power-up calibration completed
    SimBoard_TouchSensor(4, 100);
    SimBoard_TouchSensor(5, 100);
    SimBoard_PressButton(SIM_BUTTON_CENTRE);  // low limit of stage 11
    Advance(kSequenceMs);
    EXPECT_EQ(ReadOne(0x009, kChip), 1 << 5);
    EXPECT_EQ(ReadOne(0x008, kChip), 0);
    EXPECT_EQ(ReadOne(0x00A, kChip), 0x00A5);
    EXPECT_EQ(ReadOne(0x042, kChip), 1 << 4 | 1 << 5 | 1 << 11);  // proximity is not gated

    // The firmware sees the chip's status as it is: a gated stage captures nothing in
    // threshold mode.
    SimBoard_ReleaseAll();
    Advance(10 * kSequenceMs);
    Write(7, 0x0002, kBoard);
    Write(10, 0x0F00, kBoard);
    SimBoard_TouchSensor(4, 100);
    Advance(10 * kSequenceMs);
    EXPECT_EQ(Read(11, 1, kBoard).status(), 0);
    Write(0x006, 0x0FFF, kChip);
    Advance(kSequenceMs);
    EXPECT_EQ(Read(11, 1, kBoard).status(), 1);
}

TEST_F(ChipModelTest, CdcBiasNarrowsTheNoise) {
    const int spreads[] = {6, 5, 4, 3};  // counts either side at 100, 120, 135 and 150 %
    for (int bias = 0; bias < 4; ++bias) {
        SCOPED_TRACE(bias);
        Write(0x000, 0x00B0 | bias << 14, kChip);
        Advance(kSequenceMs);
        std::vector<int> results;
        for (int i = 0; i < 300; ++i) results.push_back(ResultAfter(kSequenceMs, 2));
        const auto [least, most] = std::minmax_element(results.begin(), results.end());
        EXPECT_EQ(*most - *least, 2 * spreads[bias]);
    }
}

TEST_F(ChipModelTest, AmbientFollowsSlowlyOnlyWhenCalibrationIsEnabled) {
    Advance(kSequenceMs);
    const int start = ReadOne(Ambient(5), kChip);
    const int startFrozen = ReadOne(Ambient(6), kChip);
    Write(0x001, 0x0FFF & ~(1 << 6), kChip);
    SimBoard_TouchSensor(5, 5);  // 150 counts: below the proximity distance
    SimBoard_TouchSensor(6, 5);
    Advance(kSequenceMs);
    EXPECT_LT(ReadOne(Ambient(5), kChip) - start, 20);  // a sixteenth per conversion
    Advance(100 * kSequenceMs);
    EXPECT_NEAR(ReadOne(Ambient(5), kChip), start + 150, 25);
    EXPECT_NEAR(ReadOne(Ambient(6), kChip), startFrozen, 1);
}

TEST_F(ChipModelTest, LongProximityBecomesTheNewAmbient) {
    Advance(kSequenceMs);
    Write(AfeOffset(1), ReadOne(AfeOffset(1), kChip) - 0x0100, kChip);  // one step up
    Advance(kSequenceMs);
    EXPECT_NEAR(ReadOne(Result(1), kChip) - ReadOne(Ambient(1), kChip), 640, 20);
    Advance(256 * kSequenceMs);  // FP_PROXIMITY_RECAL is 255 sequences
    EXPECT_NEAR(ReadOne(Result(1), kChip), ReadOne(Ambient(1), kChip), 20);
}

TEST_F(ChipModelTest, ForceCalTakesTheResultAsAmbientAndClearsItself) {
    Advance(kSequenceMs);
    Write(AfeOffset(3), ReadOne(AfeOffset(3), kChip) + 0x0300, kChip);
    Advance(kSequenceMs);
    ASSERT_GT(ReadOne(Ambient(3), kChip) - ReadOne(Result(3), kChip), 1500);
    ASSERT_NE(ReadOne(0x008, kChip) & (1 << 3), 0);
    Write(0x002, ReadOne(0x002, kChip) | 0x4000, kChip);
    EXPECT_EQ(ReadOne(0x002, kChip), 0x0442);
    EXPECT_NEAR(ReadOne(Ambient(3), kChip), ReadOne(Result(3), kChip), 12);
    Advance(kSequenceMs);
    EXPECT_EQ(ReadOne(0x008, kChip), 0);
}

TEST_F(ChipModelTest, SoftwareResetRestoresTheInitialRegisters) {
    const std::uint16_t sensitivity = ReadOne(0x0AB, kChip);
    Write(0x0AB, 0, kChip);
    Write(0x001, 0x1234, kChip);
    Write(0x000, 0x04B0, kChip);
    EXPECT_EQ(ReadOne(0x000, kChip), 0x00B0);
    EXPECT_EQ(ReadOne(0x001, kChip), 0x0FFF);
    EXPECT_EQ(ReadOne(0x0AB, kChip), sensitivity);
}

TEST_F(ChipModelTest, ShutdownStopsConversionAndCapture) {
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        Write(0x000, 0x00B0 | mode, kChip);
        Write(10, 0x0F00, kBoard);
        const int frozen = ResultAfter(kSequenceMs, 4);
        SimBoard_TouchSensor(4, 100);
        EXPECT_EQ(ResultAfter(10 * kSequenceMs, 4), frozen);
        EXPECT_EQ(Read(11, 1, kBoard).status(), 0);
        Write(0x000, 0x00B0, kChip);
        EXPECT_GT(ResultAfter(kSequenceMs, 4), frozen + 2000);
        SimBoard_ReleaseAll();
        Advance(kSequenceMs);
    }
}

// A stage takes three decimation periods of the 250 kHz clock (3.072 ms at 256), so twelve
// stages take 36.864 ms; low power adds LP_CONV_DELAY.
TEST_F(ChipModelTest, SequencePeriodFollowsDecimationStagesAndPowerMode) {
    struct Case {
        int pwrControl;
        double periodMs;
    };
    const Case cases[] = {
        {0x00B0, 36.864},  {0x01B0, 18.432},  {0x02B0, 9.216},   {0x03B0, 9.216},
        {0x0030, 12.288},  {0x0000, 3.072},   {0x00D0, 36.864},  // 13 stages are taken as 12
        {0x00B2, 236.864}, {0x00B6, 436.864}, {0x00BE, 836.864},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pwrControl);
        Write(0x000, c.pwrControl, kChip);
        EXPECT_NEAR(MeanCapturePeriodMs(50), c.periodMs, 0.03);
    }
}

TEST_F(ChipModelTest, DemoFingerIsAliveAndFollowsTheSeed) {
    auto words = [&](std::uint32_t seed) {
        SimBoardScenario scenario;
        SimBoard_DefaultScenario(&scenario);
        scenario.seed = seed;
        scenario.demoFinger = 1;
        Reset(scenario);
        std::vector<std::uint16_t> seen;
        for (int t = 0; t < 60000; t += 50) {
            Advance(50);
            seen.push_back(SimBoard_ReadBoardRegister(2));
            seen.push_back(SimBoard_ReadBoardRegister(3));
        }
        return seen;
    };
    const std::vector<std::uint16_t> first = words(7);
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](std::uint16_t w) { return w != 0; }),
              10);
    EXPECT_EQ(words(7), first);
    EXPECT_NE(words(8), first);
}

}  // namespace
}  // namespace simboard::testing
