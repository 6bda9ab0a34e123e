#include <QCoreApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <optional>
#include <set>

#include "BoardFixture.h"
#include "ChipRegisters.h"
#include "DiagramFrm.h"
#include "GeneralFormDef.h"
#include "OffsetCalibration.h"
#include "RegMap.h"

namespace tessel {
namespace {

using namespace testing;

constexpr int kCinLow = 0x080 + 8 * 11;
constexpr int kCinHigh = kCinLow + 1;
constexpr int kAfe = kCinLow + 2;
constexpr std::int32_t kAllBiasLow = 0xFFFF;
constexpr std::int32_t kAllBiasHigh = 0x3FFF;

const std::string kFloating =
    "Please Do Not Leave any Floating Inputs. Tie all unused inputs to Bias";
const std::string kTooMany = "Too many Inputs Configured. Cannot Configure Offset to MidRange";

// Every calibration here works on stage 11 of the simulated board, whose result the chip
// computes from the connections and the offsets (32768 + "+" inputs - "-" inputs, 640 counts
// per offset step).
class OffsetCalibrationTest : public BoardTest {
protected:
    OffsetCalibrationTest() {
        CurrentStage = 11;
        SetStageMuxAddresses(StageMuxInfo, 11);
    }
    void Stage(std::int32_t low, std::int32_t high, std::int32_t afe) {
        sim().WriteChipRegister(kCinLow, low);
        sim().WriteChipRegister(kCinHigh, high);
        sim().WriteChipRegister(kAfe, afe);
        seams.clock.Advance(50);  // a conversion with the new setup
        Forget();
    }
    std::vector<int> WritesTo(int address) const {
        std::vector<int> values;
        for (const auto& a : Accesses())
            if (a.write && a.address == address) values.push_back(a.valueOrCount);
        return values;
    }
    std::vector<Access> Writes() const {
        std::vector<Access> writes;
        for (const auto& a : Accesses())
            if (a.write) writes.push_back(a);
        return writes;
    }
    int Result() { return sim().ReadChipRegister(chip::CdcResultReg(11)); }
    std::uint16_t chip(int address) { return sim().ReadChipRegister(address); }
    const std::vector<ShownMessage>& Shown() { return seams.boxes.Shown(); }
};

// The connection register value with input k of its fields set to code, the rest on bias.
std::int32_t Fields(std::initializer_list<std::pair<int, int>> codes, std::int32_t allBias) {
    std::int32_t value = allBias;
    for (const auto& [field, code] : codes) value = PutField(value, {2 * field, 2}, code);
    return value;
}

TEST_F(OffsetCalibrationTest, AStageAllOnBiasGetsOffsetZeroWithoutASearch) {
    Stage(kAllBiasLow, kAllBiasHigh, 0x1234);
    int shown = 0;
    CalibrateStageOffset(kGetOffsetWindows, [&] { ++shown; });
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(kCinLow, 2), ChipWrite(kAfe, 0)}));
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 40}));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(OffsetCalibrationTest, AFloatingInputClearsTheOffsetsRedisplaysAndWarns) {
    // CIN0 and CIN1 "+ Input", CIN2 "Float".
    Stage(Fields({{0, 2}, {1, 2}, {2, 0}}, kAllBiasLow), kAllBiasHigh, 0x1234);
    std::vector<std::string> order;
    CalibrateStageOffset(kGetOffsetWindows, [&] {
        order.push_back("show");
        EXPECT_TRUE(Shown().empty());
    });
    EXPECT_EQ(Writes(), (std::vector<Access>{ChipWrite(kAfe, 0)}));
    EXPECT_EQ(order, std::vector<std::string>{"show"});
    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{{kFloating, 64, "Tessel"}}));
}

TEST_F(OffsetCalibrationTest, APlusStageIsSearchedIntoTheCopysStopWindow) {
    // CIN11 "+ Input" idles at 13500: 46268 with no offset, 640 less per POS_AFE_OFFSET step.
    const std::int32_t high = Fields({{4, 2}}, kAllBiasHigh);
    Stage(kAllBiasLow, high, 0);
    CalibrateStageOffset(kGetOffsetWindows);
    // From 1 a coarse step while the result is 45000 or more, then fine steps; stops once below
    // 36000.
    EXPECT_EQ(WritesTo(kAfe),
              (std::vector<int>{0, 0, 0x0400, 0x0500, 0x0600, 0x0700, 0x0800, 0x0900, 0x0A00,
                                0x0B00, 0x0C00, 0x0D00, 0x0E00, 0x0F00, 0x1000, 0x1100}));
    EXPECT_TRUE(Shown().empty());

    // The block diagram's copy stops only between 31000 and 33000.
    Stage(kAllBiasLow, high, 0);
    CalibrateStageOffset(kGetAllOffsetsWindows);
    EXPECT_EQ(WritesTo(kAfe).back(), 0x1500);
    EXPECT_GE(Result(), 31000);
    EXPECT_LE(Result(), 33000);
}

TEST_F(OffsetCalibrationTest, AResultAlreadyInTheStopWindowWritesNothing) {
    // The board's own stage 11 setup with a "-" input only: CIN12 at 9000, NEG offset 14.
    const std::int32_t high = Fields({{5, 1}}, kAllBiasHigh);
    Stage(kAllBiasLow, high, 14);
    CalibrateStageOffset(kGetOffsetWindows);
    EXPECT_EQ(Writes(), std::vector<Access>{});
    EXPECT_EQ(chip(kAfe), 14);
}

TEST_F(OffsetCalibrationTest, AMinusStageRaisesTheNegativeOffsetFromOne) {
    // CIN12 "- Input" at 9000: 23768 with no offset, 640 more per NEG_AFE_OFFSET step.
    Stage(kAllBiasLow, Fields({{5, 1}}, kAllBiasHigh), 0x7F7F);
    CalibrateStageOffset(kGetOffsetWindows);
    const auto writes = WritesTo(kAfe);
    ASSERT_GE(writes.size(), 3u);
    // The first pass clears the register twice and the counter goes on from 1.
    EXPECT_EQ(writes[0], 0);
    EXPECT_EQ(writes[1], 0);
    EXPECT_EQ(writes[2], 2);
    EXPECT_EQ(writes.back(), 10);  // 23768 + 10 x 640 = 30168
    EXPECT_GT(Result(), 30000);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(OffsetCalibrationTest, ASingleEndedStageBeyondReachWarnsAndKeepsTheExhaustedValue) {
    struct Case {
        std::int32_t low;
        std::int32_t high;
        std::int32_t exhausted;
    };
    // Every input "+" (the result stays at the top) or every input "-" (it stays at 0).
    const Case cases[] = {{0x2AAA, 0x0AAA, 0x3FBF}, {0x1555, 0x0555, 0xBF3F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exhausted);
        Stage(c.low, c.high, 0);
        seams.boxes = {};
        CalibrateStageOffset(kGetOffsetWindows);
        const auto writes = WritesTo(kAfe);
        EXPECT_EQ(chip(kAfe), c.exhausted);
        for (int w : writes) {
            EXPECT_LE(w & 0x7F, 63);
            EXPECT_LE((w >> 8) & 0x7F, 63);
        }
        EXPECT_EQ(Shown(), (std::vector<ShownMessage>{{kTooMany, 48, "Tessel"}}));
    }
}

TEST_F(OffsetCalibrationTest, ASingleEndedStageGoesOnWithTheOtherOffsetSwapped) {
    struct Case {
        int code;
        std::int32_t reached;
    };
    // CIN0 to CIN3 together (45000 counts) are more than one offset at 63 can balance: the
    // search goes on with the other offset swapped to the same side.
    const Case cases[] = {
        {2, 0x3F83},  // "+": 37448 at POS 63, then NEG 3 with its swap bit: 35528
        {1, 0x833F},  // "-": 28088 at NEG 63, then POS 3 with its swap bit: 30008
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Stage(Fields({{0, c.code}, {1, c.code}, {2, c.code}, {3, c.code}}, kAllBiasLow),
              kAllBiasHigh, 0);
        CalibrateStageOffset(kGetOffsetWindows);
        EXPECT_EQ(chip(kAfe), c.reached);
        EXPECT_TRUE(Shown().empty());
    }
}

TEST_F(OffsetCalibrationTest, ADifferentialStageSearchesEachSideAloneAndRestoresItsConnections) {
    // The board's stage 11: CIN11 "+" against CIN12 "-", with its offsets cleared.
    Stage(kAllBiasLow, 0x36FF, 0);
    CalibrateStageOffset(kGetAllOffsetsWindows);
    std::vector<int> connections;
    for (const auto& a : Writes())
        if (a.address != kAfe) connections.push_back(a.address << 16 | a.valueOrCount);
    EXPECT_EQ(connections, (std::vector<int>{kCinLow << 16 | 0xFFFF, kCinHigh << 16 | 0x37FF,
                                             kCinLow << 16 | 0xFFFF, kCinHigh << 16 | 0x3EFF,
                                             kCinLow << 16 | 0xFFFF, kCinHigh << 16 | 0x36FF}));
    for (int w : WritesTo(kAfe)) EXPECT_EQ(w & 0x8080, 0) << w;
    EXPECT_EQ(chip(kCinHigh), 0x36FF);
    const int afe = chip(kAfe);
    EXPECT_GT(afe & 0x7F, 0);
    EXPECT_GT(afe >> 8, 0);
    EXPECT_GE(Result(), 29000);
    EXPECT_LE(Result(), 34000);
}

TEST_F(OffsetCalibrationTest, TheRepeatStepEndsAtOffsetZeroWhenTheResultNeverComesBack) {
    // A disabled offset leaves the result where it is, so lowering it by 2 never reaches the
    // window: the step lowers it to 0 and ends there, never below.
    struct Case {
        std::int32_t high;
        int loweredShift;
    };
    const Case cases[] = {
        // CIN10 and CIN12 "-", CIN11 "+", positive offset disabled: fewer "+" inputs.
        {0x8000 | Fields({{3, 1}, {4, 2}, {5, 1}}, 0x0FFF), 8},
        // CIN10 and CIN11 "+", CIN12 "-", negative offset disabled: fewer "-" inputs.
        {0x4000 | Fields({{3, 2}, {4, 2}, {5, 1}}, 0x0FFF), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loweredShift);
        Stage(kAllBiasLow, c.high, 0);
        CalibrateStageOffset(kGetAllOffsetsWindows);
        const auto writes = WritesTo(kAfe);
        // The searched offset is 63 on the disabled side; then 61, 59, ... 1, 0.
        ASSERT_GE(writes.size(), 33u);
        for (int k = 0; k < 32; ++k) {
            const int w = writes[writes.size() - 32 + k];
            EXPECT_EQ((w >> c.loweredShift) & 0xFF, std::max(61 - 2 * k, 0)) << k;
        }
        EXPECT_EQ(chip(kCinHigh), c.high);
        EXPECT_TRUE(Shown().empty());
    }
}

TEST_F(OffsetCalibrationTest, AnEvenDifferentialStageOutsideTheWindowGetsOffsetZero) {
    // The board's stage 11 with its positive offset disabled: the combined result stays high.
    Stage(kAllBiasLow, 0x36FF | 0x8000, 0);
    CalibrateStageOffset(kGetAllOffsetsWindows);
    EXPECT_EQ(Accesses().back(), ChipWrite(kAfe, 0));
    EXPECT_EQ(chip(kAfe), 0);
}

TEST_F(OffsetCalibrationTest, ASearchReturnsTheOffsetTheRegisterHolds) {
    struct Case {
        const char* name;
        int (*search)(int, const OffsetCalibrationWindows&);
        std::int32_t high;
        const OffsetCalibrationWindows& windows;
        int returned;
    };
    const Case cases[] = {
        // CIN11 "+" alone gives 46268 with no offset: FindNegOffset stops after its first
        // pass, which wrote 0.
        {"neg, first pass", &FindNegOffset, Fields({{4, 2}}, kAllBiasHigh), kGetOffsetWindows, 0},
        // CIN12 "-" alone gives 23768: FindPosOffset of "Get Offset" stops after its first pass.
        {"pos, first pass", &FindPosOffset, Fields({{5, 1}}, kAllBiasHigh), kGetOffsetWindows, 0},
        {"neg, searched", &FindNegOffset, Fields({{5, 1}}, kAllBiasHigh), kGetOffsetWindows, 10},
        {"pos, searched", &FindPosOffset, Fields({{4, 2}}, kAllBiasHigh), kGetOffsetWindows, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage(kAllBiasLow, c.high, 0x0505);
        const int returned = c.search(kSingleEnded, c.windows);
        EXPECT_EQ(returned, c.returned);
        const Field field =
            c.search == &FindNegOffset ? chip::NEG_AFE_OFFSET : chip::POS_AFE_OFFSET;
        EXPECT_EQ(returned, GetField(chip(kAfe), field));
    }
}

TEST_F(OffsetCalibrationTest, ADifferentialStageEndsAtTheSameOffsetsWhateverTheRegisterHeld) {
    // The board's stage 11, CIN11 "+" against CIN12 "-", calibrated from what the board starts
    // with, from what earlier calibrations left, and from both offsets at the top.
    const std::int32_t before[] = {0x000E, 0x1100, 0x110A, 0x3F3F, 0x0000};
    for (const OffsetCalibrationWindows* windows : {&kGetOffsetWindows, &kGetAllOffsetsWindows}) {
        SCOPED_TRACE(windows == &kGetOffsetWindows ? "Get Offset" : "Get all offsets");
        std::set<int> ends;
        for (std::int32_t afe : before) {
            Stage(kAllBiasLow, 0x36FF, afe);
            CalibrateStageOffset(*windows);
            ends.insert(chip(kAfe));
            // And once more, from where it ended.
            CalibrateStageOffset(*windows);
            ends.insert(chip(kAfe));
        }
        EXPECT_EQ(ends.size(), 1u) << ::testing::PrintToString(ends);
        seams.clock.Advance(50);
        EXPECT_GE(Result(), windows->differentialLow);
        EXPECT_LE(Result(), windows->differentialHigh);
    }
}

TEST_F(OffsetCalibrationTest, AConnectionReadWithoutValuesWritesNothing) {
    Stage(kAllBiasLow, 0x36FF, 0x0707);
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 1);
    int shown = 0;
    CalibrateStageOffset(kGetOffsetWindows, [&] { ++shown; });
    EXPECT_EQ(Writes(), std::vector<Access>{});
    EXPECT_EQ(shown, 1);
}

class GetAllOffsetsTest : public BoardTest {
protected:
    GetAllOffsetsTest() {
        frm.Form_Load();
        StageMuxInfo.Captions = {"a", "b", "c", "d", "e"};
    }
    // The board's own wiring with every offset cleared, so that every stage is searched.
    void EveryStageToSearch() {
        for (int s = 0; s < 12; ++s) sim().WriteChipRegister(0x082 + 8 * s, 0);
        seams.clock.Advance(50);
        Forget();
    }
    std::vector<int> ForceCalWrites() const {
        std::vector<int> at;
        const auto all = Accesses();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].write && all[i].address == chip::AMB_COMP_CTRL0) at.push_back(int(i));
        return at;
    }
    DiagramFrm frm;
};

TEST_F(GetAllOffsetsTest, EveryStageOnBiasIsTwelveClearsAndOneForcedRecalibration) {
    for (int s = 0; s < 12; ++s) {
        sim().WriteChipRegister(0x080 + 8 * s, kAllBiasLow);
        sim().WriteChipRegister(0x081 + 8 * s, kAllBiasHigh);
    }
    Forget();
    std::vector<int> ledDuringPasses;
    seams.pump.SetHook([&](int) { ledDuringPasses.push_back(frm.GetOffsetsLed->Value()); });
    frm.GetAllOffsetsCmd->click();

    std::vector<Access> writes;
    for (const auto& a : Accesses())
        if (a.write) writes.push_back(a);
    std::vector<Access> expected;
    for (int s = 0; s < 12; ++s) expected.push_back(ChipWrite(0x082 + 8 * s, 0));
    expected.push_back(ChipWrite(chip::AMB_COMP_CTRL0, 0x0442 | 0x4000));
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(ledDuringPasses, std::vector<int>(12, 1));

    EXPECT_EQ(CurrentStage, 11);
    EXPECT_EQ(StageMuxInfo.CinLowReg, 0x0D8);
    EXPECT_EQ(StageMuxInfo.CinHighReg, 0x0D9);
    EXPECT_EQ(StageMuxInfo.AfeOffsetReg, 0x0DA);
    EXPECT_EQ(StageMuxInfo.Captions[4], "e");

    seams.clock.Advance(999);
    EXPECT_EQ(frm.GetOffsetsLed->Value(), 1);
    seams.clock.Advance(1);
    EXPECT_EQ(frm.GetOffsetsLed->Value(), 0);
}

// The run yields first after its first stage: the lamp must be lit on screen before that, from
// the run's first wait on.
TEST_F(GetAllOffsetsTest, TheLampIsLitOnScreenAsTheRunStarts) {
    EveryStageToSearch();
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    QCoreApplication::processEvents();
    const auto lampOnScreen = [&] {
        const QPoint centre = frm.GetOffsetsLed->mapTo(&frm, frm.GetOffsetsLed->rect().center());
        return frm.screen()->grabWindow(frm.winId()).toImage().pixelColor(centre);
    };
    const QColor dark = lampOnScreen();
    std::optional<QColor> atFirstWait;
    seams.clock.OnSleep([&](int) {
        if (!atFirstWait) atFirstWait = lampOnScreen();
    });
    frm.GetAllOffsetsCmd->click();
    seams.clock.OnSleep({});

    ASSERT_TRUE(atFirstWait.has_value());
    EXPECT_NE(*atFirstWait, dark);
    EXPECT_EQ(*atFirstWait, lampOnScreen()) << "the lamp is lit only after the first stage";
}

TEST_F(GetAllOffsetsTest, ASecondClickBetweenStagesRunsAWholePassBeforeTheFirstGoesOn) {
    for (int s = 0; s < 12; ++s) {
        sim().WriteChipRegister(0x080 + 8 * s, kAllBiasLow);
        sim().WriteChipRegister(0x081 + 8 * s, kAllBiasHigh);
    }
    Forget();
    seams.pump.SetHook([&](int pass) {
        if (pass == 1) frm.GetAllOffsetsCmd->click();
    });
    frm.GetAllOffsetsCmd->click();
    std::vector<int> cleared;
    for (const auto& a : Accesses())
        if (a.write) cleared.push_back(a.address);
    std::vector<int> expected{0x082};
    for (int s = 0; s < 12; ++s) expected.push_back(0x082 + 8 * s);
    expected.push_back(chip::AMB_COMP_CTRL0);
    for (int s = 1; s < 12; ++s) expected.push_back(0x082 + 8 * s);
    expected.push_back(chip::AMB_COMP_CTRL0);
    EXPECT_EQ(cleared, expected);
    seams.clock.Advance(1000);
    EXPECT_EQ(frm.GetOffsetsLed->Value(), 0);
}

TEST_F(GetAllOffsetsTest, TheBoardsOwnSetupEndsWithEveryStageNearMidRange) {
    for (int s = 0; s < 12; ++s) sim().WriteChipRegister(0x082 + 8 * s, 0);
    seams.clock.Advance(50);  // a conversion sequence without offsets
    frm.GetAllOffsetsCmd->click();
    seams.clock.Advance(50);
    for (int s = 0; s < 11; ++s) {
        SCOPED_TRACE(s);
        EXPECT_GE(sim().ReadChipRegister(chip::CdcResultReg(s)), 31000 - 640);
        EXPECT_LE(sim().ReadChipRegister(chip::CdcResultReg(s)), 33000);
    }
    EXPECT_GE(sim().ReadChipRegister(chip::CdcResultReg(11)), 29000);
    EXPECT_LE(sim().ReadChipRegister(chip::CdcResultReg(11)), 34000);
    EXPECT_TRUE(seams.boxes.Shown().empty());
}

TEST_F(GetAllOffsetsTest, ClosingTheWindowEndsTheRunAtItsNextYield) {
    struct Case {
        const char* name;
        bool byButton;
        bool secondDiagram;  // the user opens the block diagram again before the run goes on
    };
    const Case cases[] = {{"Close", true, false},
                          {"close box", false, false},
                          {"close box, then a second block diagram", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EveryStageToSearch();
        DiagramFrm window;
        window.Form_Load();
        window.show();
        std::size_t accessesAtClose = 0;
        bool closed = false;
        seams.pump.SetHook([&](int) {
            if (closed) return;
            closed = true;
            if (c.byButton) {
                window.CmdExit->click();
            } else {
                window.close();
            }
            ASSERT_FALSE(window.isVisible());
            if (c.secondDiagram) {
                DiagramFrm second;
                second.Form_Load();
                WhileModal([&] { second.exec(); }, [&](QWidget*) { seams.clock.Advance(20000); });
            }
            accessesAtClose = Accesses().size();
        });
        window.GetAllOffsetsCmd->click();
        seams.pump.SetHook({});

        ASSERT_TRUE(closed);
        EXPECT_EQ(Accesses().size(), accessesAtClose) << "the run went on after the close";
        EXPECT_EQ(window.GetOffsetsLed->Value(), 0);
        EXPECT_EQ(seams.clock.PendingTimers(), 0u);
    }
}

TEST_F(GetAllOffsetsTest, TheLampStaysLitUntilASecondAfterTheLastRunsForcedRecalibration) {
    struct Case {
        const char* name;
        bool nested;  // the second click comes while the first run waits between stages
    };
    const Case cases[] = {{"second click between stages", true},
                          {"second click while the lamp timer runs", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EveryStageToSearch();
        if (!c.nested) {
            frm.GetAllOffsetsCmd->click();
            seams.clock.Advance(500);
            EveryStageToSearch();
        }
        int clicks = 0;
        std::vector<int> darkPasses;
        seams.pump.SetHook([&](int pass) {
            if (frm.GetOffsetsLed->Value() == 0) darkPasses.push_back(pass);
            if (c.nested && clicks++ == 0) frm.GetAllOffsetsCmd->click();
        });
        frm.GetAllOffsetsCmd->click();
        seams.pump.SetHook({});

        EXPECT_EQ(darkPasses, std::vector<int>{});
        // Each run forced one recalibration; the lamp follows the last.
        EXPECT_EQ(ForceCalWrites().size(), c.nested ? 2u : 1u);
        EXPECT_EQ(ForceCalWrites().back(), int(Accesses().size()) - 1);
        seams.clock.Advance(999);
        EXPECT_EQ(frm.GetOffsetsLed->Value(), 1);
        seams.clock.Advance(1);
        EXPECT_EQ(frm.GetOffsetsLed->Value(), 0);
    }
}

}  // namespace
}  // namespace tessel
