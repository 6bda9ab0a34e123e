/*
 * Drives the demonstration windows of variants 1 and 58 on the simulated board. It checks the
 * exact register accesses, pauses, messages and control states that each user action produces.
 * Fixtures build the window, call Form_Load, show it and advance the virtual clock 250 ms so the
 * ready timer fires. Forget then empties the log, so each check sees only the action under test.
 * Variant1LoopTest, in its own namespace block, steps through page loops pass by pass, with OnPass
 * hooks that end them.
 */
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <array>

#include "BoardRegisters.h"
#include "DemoFixture.h"
#include "EvalBoard2Frm.h"
#include "EvalBoard3Frm.h"
#include "EvalBoard4Frm.h"

namespace tessel {
namespace {

using namespace testing;

// The message box the Demo page shows when the board never takes MODE_DEMO.
const ShownMessage kDemoModeRefused{ModeNotTakenMessage(board::MODE_DEMO), 48, "Tessel"};

class Variant1Test : public DemoBoardTest {
protected:
    Variant1Test() : DemoBoardTest(1) {}
    // Shows the window and lets the ready timer fire on the page of the tab chosen.
    void ShowReady(int tab) {
        frm.EvalBoardDemoTab->setCurrentTab(tab);
        frm.show();
        // 249 ms leaves the timer unfired and the next millisecond fires it, which pins the ready
        // delay to exactly 250 ms.
        seams.clock.Advance(249);
        ASSERT_FALSE(frm.Flags().FormReady);
        seams.clock.Advance(1);
        ASSERT_TRUE(frm.Flags().FormReady);
    }
    EvalBoard2Frm frm;
};

TEST_F(Variant1Test, LoadSetsThresholdCaptureAndClearsTheRecordWindow) {
    // Register 7 starts at 0x0C, so Load sets bit 0x02 and writes 0x0E. Register 4 seeds the
    // relative movement box with 17, and registers 11 and 12 are zeroed.
    sim().WriteBoardRegister(7, 0x0C);
    sim().WriteBoardRegister(4, 17);
    frm.Form_Load();
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{ChipRead(0x000, 8), BoardRead(7), BoardWrite(7, 0x0E),
                                   BoardRead(4), BoardWrite(11, 0), BoardWrite(12, 0)}));
    EXPECT_EQ(frm.windowTitle(), " Evaluation Demo");
    EXPECT_EQ(frm.EvalBoardDemoTab->CurrentTab(), 0);
    EXPECT_EQ(frm.EvalBoardDemoTab->tabText(3), "JoyPad");
    EXPECT_TRUE(frm.BtnIntEnModeChk->isChecked());
    EXPECT_EQ(frm.BtnIntEnModeLbl->text(), "Threshold");
    EXPECT_EQ(frm.PlaySoundEnableLbl->text(), "OFF");
    EXPECT_EQ(frm.RelMovementTxt->text(), "17");
    EXPECT_FALSE(frm.Flags().FormReady);
    EXPECT_FALSE(frm.Flags().PollRunning);
    EXPECT_EQ(frm.Options, nullptr);
    EXPECT_EQ(frm.Parameters, nullptr);
}

TEST_F(Variant1Test, ThresholdModeAlreadySetIsNotWrittenAgain) {
    // With 0x02 already set, the read of register 7 is not followed by a write.
    sim().WriteBoardRegister(7, 0x02);
    frm.Form_Load();
    for (const Access& a : Accesses()) EXPECT_FALSE(a.write && a.address == 7) << a;
    EXPECT_EQ(frm.BtnIntEnModeLbl->text(), "Threshold");
}

TEST_F(Variant1Test, NothingIsWrittenBeforeTheReadyTimerAndTheTabShownRunsAfterIt) {
    frm.Form_Load();
    frm.EvalBoardDemoTab->setCurrentTab(1);
    frm.show();
    Forget();
    seams.clock.Advance(249);
    // Each of these edits would write once the window is ready; before that they touch nothing,
    // though the sound label still follows its box.
    frm.RelMovementTxt->setText("40");
    frm.BtnIntEnModeChk->setChecked(false);
    frm.Control->PowDownCmb->setCurrentIndex(2);
    frm.Control->FastRateTxt->setText("9");
    frm.Control->CmdForceCal->click();
    frm.PlaySoundEnableChk->setChecked(true);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_EQ(frm.PlaySoundEnableLbl->text(), "ON");

    // The chip's first five registers are kept so the test can show that the ready Control page
    // writes back exactly what the chip holds.
    std::array<std::uint16_t, 5> chip{};
    for (int r = 0; r < 5; ++r) chip[r] = sim().ReadChipRegister(r);

    seams.clock.Advance(1);
    EXPECT_TRUE(frm.Flags().FormReady);
    // The Control page chosen before the window was ready is entered now, without StreamBreak;
    // its display puts the edited controls back, and their commits write the chip's own values.
    ASSERT_FALSE(Accesses().empty());
    EXPECT_EQ(Accesses().front(), ChipRead(0x000, 8));
    for (const Access& a : Accesses()) EXPECT_NE(a, kStreamBreak);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(sim().ReadChipRegister(r), chip[r]);
    // The power-down box shows bits 12 and 13 of chip register 2, not the index the edit chose.
    EXPECT_EQ(frm.Control->PowDownCmb->currentIndex(), (chip[2] >> 12) & 3);
}

TEST_F(Variant1Test, EveryResizeRunsThePageOfTheShownTabAgain) {
    frm.Form_Load();
    ShowReady(1);
    Forget();
    // A resize restarts Timer1. 250 ms later the shown Control page is entered again, with its
    // chip read alone.
    frm.resize(frm.width() + 40, frm.height() + 40);
    EXPECT_TRUE(frm.Timer1().Enabled());
    seams.clock.Advance(250);
    EXPECT_EQ(Accesses(), std::vector<Access>{ChipRead(0x000, 8)});
}

TEST_F(Variant1Test, RelativeMovementWritesEveryValidKeystroke) {
    frm.Form_Load();
    frm.RelMovementTxt->clear();
    ShowReady(1);
    Forget();
    // The box reads sign, digits and fraction: no exponent, no "&H".
    for (const char* text :
         {"1", "12", "120", "2.5", "1e2", "&H3F", "abc", "300", "-4", "", "99999999999"})
        frm.RelMovementTxt->setText(text);
    // Valid text writes register 4 as read: "2.5" writes 2, and the fifth write, 1, comes from
    // "1e2" read up to the exponent. The other texts write nothing.
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{BoardWrite(4, 1), BoardWrite(4, 12), BoardWrite(4, 120),
                                   BoardWrite(4, 2), BoardWrite(4, 1)}));
}

TEST_F(Variant1Test, UntickingInterruptModeClearsOnlyThresholdAndRearmsDemoMode) {
    sim().WriteBoardRegister(7, 0x0E);
    frm.Form_Load();
    ShowReady(1);
    Forget();
    frm.BtnIntEnModeChk->setChecked(false);
    // Unticking clears only bit 0x02 of register 7 (0x0E to 0x0C), then writes the demo mode word
    // to register 10 and reads it back. The pauses come in the order 5, 50, 50, 5 ms.
    EXPECT_EQ(Accesses(), (std::vector<Access>{BoardRead(7), BoardWrite(7, 0x0C),
                                               BoardWrite(10, 0x0D00), BoardRead(10)}));
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 50, 50, 5}));
    EXPECT_EQ(frm.BtnIntEnModeLbl->text(), "Continuous");
    frm.BtnIntEnModeChk->setChecked(true);
    // Ticking sets the same bit again and nothing else.
    EXPECT_EQ(sim().ReadBoardRegister(7), 0x0E);
    EXPECT_EQ(frm.BtnIntEnModeLbl->text(), "Threshold");
}

// A read of BOARD_CONTROL that delivers nothing writes nothing: the board keeps its mode, and
// the box goes back to the one its label shows.
TEST_F(Variant1Test, InterruptModeWhoseReadDeliversNothingKeepsBoxAndLabelTogether) {
    frm.Form_Load();
    ShowReady(1);
    Forget();
    // The first request after Forget, the read of register 7, gets a wrong echo.
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 1);
    frm.BtnIntEnModeChk->click();
    EXPECT_EQ(Accesses(), std::vector<Access>{BoardRead(7)});
    EXPECT_TRUE(frm.BtnIntEnModeChk->isChecked());
    EXPECT_EQ(frm.BtnIntEnModeLbl->text(), "Threshold");
}

// After a second of refused handshakes the box and label show what BOARD_CONTROL holds then;
// here the firmware went back to threshold capture meanwhile, as one that restarts would.
TEST_F(Variant1Test, InterruptModeWithDemoModeRefusedShowsTheCaptureModeTheBoardHas) {
    sim().WriteBoardRegister(7, 0x0E);
    frm.Form_Load();
    ShowReady(1);
    Forget();
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, -1);
    OnPass([&](int pass) {
        if (pass == 1) sim().WriteBoardRegister(7, 0x0E);
    });
    frm.BtnIntEnModeChk->click();
    const std::vector<Access> all = Accesses();
    // The 41 accesses are the read of register 7, its write to 0x0C, 19 write and read-back pairs,
    // and a final read of register 7. That last read sees the 0x0E written on pass 1.
    ASSERT_EQ(all.size(), 2u + 2 * 19 + 1);
    EXPECT_EQ(all[1], BoardWrite(7, 0x0C));
    EXPECT_EQ(all.back(), BoardRead(7));
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{kDemoModeRefused});
    EXPECT_TRUE(frm.BtnIntEnModeChk->isChecked());
    EXPECT_EQ(frm.BtnIntEnModeLbl->text(), "Threshold");
    // The refusal is reported by the message alone, and the program is not ended.
    EXPECT_FALSE(seams.end.Status().has_value());
}

TEST_F(Variant1Test, CloseButtonStopsTheStreamAndUnloadsOnce) {
    frm.Form_Load();
    ShowReady(1);
    Forget();
    frm.cmdClose->click();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_FALSE(frm.Flags().PollRunning);
    // The button's own StreamBreak, then the unload's.
    EXPECT_EQ(Accesses(), (std::vector<Access>{kStreamBreak, kStreamBreak}));
}

// Closing without the button unloads with one StreamBreak and stops Timer1, so the window never
// becomes ready even after a second.
TEST_F(Variant1Test, ClosingByOtherMeansUnloadsWithOneStreamBreakAndStopsTheTimers) {
    frm.Form_Load();
    frm.show();
    Forget();
    frm.close();
    EXPECT_EQ(Accesses(), std::vector<Access>{kStreamBreak});
    EXPECT_FALSE(frm.Timer1().Enabled());
    seams.clock.Advance(1000);
    EXPECT_FALSE(frm.Flags().FormReady);
}

class Variant58Test : public DemoBoardTest {
protected:
    Variant58Test() : DemoBoardTest(58) {}
    // Opens on the Control tab, which streams nothing, so the box edits that follow are the only
    // accesses logged.
    void LoadReady() {
        frm.Form_Load();
        frm.EvalBoardDemoTab->setCurrentTab(1);
        frm.show();
        seams.clock.Advance(250);
        ASSERT_TRUE(frm.Flags().FormReady);
        Forget();
    }
    SliderParameters& params() { return *frm.Parameters; }
    FirmwareOptions& options() { return *frm.Options; }
    EvalBoard3Frm frm;
};

TEST_F(Variant58Test, LoadShowsOptionsAndParameters) {
    // Variant 58 writes nothing on load. Registers 7, 4 and 9 and the five parameters from
    // register 60 are only read.
    sim().WriteBoardRegister(7, 0x0A);  // threshold and autoscroll, no acceleration
    frm.Form_Load();
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x000, 8), BoardRead(7), BoardRead(4),
                                               BoardRead(9), BoardRead(60, 5)}));
    ASSERT_NE(frm.Options, nullptr);
    ASSERT_NE(frm.Parameters, nullptr);
    EXPECT_EQ(frm.RelMovementTxt, nullptr);
    EXPECT_FALSE(options().FastScrollChk->isChecked());
    EXPECT_TRUE(options().AutoscrollEnableChk->isChecked());
    EXPECT_TRUE(options().AutoscrollTxt->isEnabled());
    EXPECT_EQ(options().AutoscrollTxt->text(), "500");
    EXPECT_EQ(options().ItemResolutionTxt->text(), "4");

    // The five parameter registers from 60 fill the boxes in order. Register 64 holds hundredths,
    // so 150 shows as 1.5.
    EXPECT_EQ(params().NbOfPositionsTxt->text(), "100");
    EXPECT_EQ(params().WeightFactorTxt->text(), "5");
    EXPECT_EQ(params().DispFactorTxt->text(), "40");
    EXPECT_EQ(params().DispOffsetTxt->text(), "0");
    EXPECT_EQ(params().PosRatioTxt->text(), "1.5");
    EXPECT_EQ(params().PosRatioUpDown->Value(), 150);
    EXPECT_EQ(params().DispFactorUpDown->Value(), 40);
    // Groups[2].ScaleMax is the number of positions plus 10: 100 gives 110, and 7 gives 17 later
    // on. Groups[1] is 3, -2, 2 and -1 times the displacement factor, so 40 gives 120, -80, 80,
    // -40.
    const SliderScales& s = params().Scales();
    EXPECT_EQ(s.PosFullScale, 100);
    EXPECT_EQ(s.Groups[2].ScaleMax, 110);
    EXPECT_EQ(s.Groups[2].ViewMax, 125);
    EXPECT_EQ(s.Groups[0].ScaleMax, 100);
    EXPECT_EQ(s.Groups[0].ViewMax, 50);
    EXPECT_EQ(s.Groups[1], (AxisRange{120, -80, 80, -40}));
}

TEST_F(Variant58Test, OptionBoxesWriteValuesInRangeAndShowTheReadBack) {
    LoadReady();
    // Autoscroll is written only from 11 to 64999 and item resolution only from 1 to 65535. 10,
    // 65000 and 0 are held back without a message.
    options().AutoscrollTxt->setText("10");
    options().AutoscrollTxt->setText("65000");
    options().ItemResolutionTxt->setText("0");
    EXPECT_EQ(Accesses(), std::vector<Access>{});

    options().AutoscrollTxt->setText("11");
    options().AutoscrollTxt->setText("64999");
    options().ItemResolutionTxt->setText("65535");
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{BoardWrite(4, 11), BoardRead(4), BoardWrite(4, 64999),
                                   BoardRead(4), BoardWrite(9, 65535), BoardRead(9)}));
    // Each write and its read-back come with pauses of 20 ms then 5 ms.
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{20, 5, 20, 5, 20, 5}));
    EXPECT_EQ(options().AutoscrollTxt->toolTip(), "Read back value: 64999");
    EXPECT_EQ(options().ItemResolutionTxt->toolTip(), "Read back value: 65535");
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{});
}

TEST_F(Variant58Test, ItemResolutionBeyondSixteenBitsIsRefusedWithAMessage) {
    LoadReady();
    QLineEdit* box = options().ItemResolutionTxt;
    box->selectAll();
    // keyClicks types one digit at a time after selectAll, so 7, 70, 700 and 7000 are each written
    // and read back. 70000 is over 65535 and is refused with the message, so the register keeps
    // 7000 while the box keeps the typed text.
    QTest::keyClicks(box, "70000");
    EXPECT_EQ(Accesses(), (std::vector<Access>{BoardWrite(9, 7), BoardRead(9), BoardWrite(9, 70),
                                               BoardRead(9), BoardWrite(9, 700), BoardRead(9),
                                               BoardWrite(9, 7000), BoardRead(9)}));
    EXPECT_EQ(sim().ReadBoardRegister(9), 7000);
    const ShownMessage refusal{"The item resolution must be a decimal number from 1 to 65535.",
                               platform::kExclamation, platform::kProgramTitle};
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{refusal});
    EXPECT_EQ(box->text(), "70000");
    EXPECT_EQ(box->toolTip(), "Read back value: 7000");

    Forget();
    // Each of the six further keystrokes is refused again, adding six messages to the first.
    QTest::keyClicks(box, "000000");  // beyond 32 bits as well
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_EQ(seams.boxes.Shown().size(), 7u);
}

TEST_F(Variant58Test, OptionChecksChangeOnlyTheirBit) {
    // Each box reads register 7 and writes back one bit changed. FastScroll sets 0x04 (0x0A to
    // 0x0E), and unticking autoscroll clears 0x08 (0x0E to 0x06) and disables its frame, box and
    // unit label.
    sim().WriteBoardRegister(7, 0x0A);
    LoadReady();
    options().FastScrollChk->setChecked(true);
    EXPECT_EQ(sim().ReadBoardRegister(7), 0x0E);
    options().AutoscrollEnableChk->setChecked(false);
    EXPECT_EQ(sim().ReadBoardRegister(7), 0x06);
    EXPECT_FALSE(options().AutoscrollTxt->isEnabled());
    EXPECT_FALSE(options().AutoscrollUnitLbl->isEnabled());
    EXPECT_FALSE(options().AutoscrollFrm->isEnabled());
    EXPECT_EQ(Accesses(), (std::vector<Access>{BoardRead(7), BoardWrite(7, 0x0E), BoardRead(7),
                                               BoardWrite(7, 0x06)}));
}

TEST_F(Variant58Test, ArrowsWriteReadBackAndRescale) {
    LoadReady();
    // Steps the displacement factor up from 40 to 41, and the scales then follow 41.
    params().DispFactorUpDown->StepUp();
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{BoardWrite(62, 41), BoardRead(62), BoardWrite(62, 41),
                                   BoardRead(62)}));  // the box, set to 41, writes once more
    EXPECT_EQ(params().DispFactorTxt->text(), "41");
    EXPECT_EQ(params().DispFactorTxt->toolTip(), "41");
    EXPECT_EQ(params().Scales().Groups[1], (AxisRange{123, -82, 82, -41}));
}

TEST_F(Variant58Test, ParameterBoxWritesEveryKeystrokeBelowTheLimit) {
    LoadReady();
    // An empty box writes 0, which zeroes group 0 of the scales and the arrows. 65000 is over the
    // limit and writes nothing.
    params().WeightFactorTxt->setText("");
    EXPECT_EQ(sim().ReadBoardRegister(61), 0);
    EXPECT_EQ(params().Scales().Groups[0].ScaleMax, 0);
    EXPECT_EQ(params().Scales().Groups[0].ViewMax, 0);
    EXPECT_EQ(params().WeightFactorUpDown->Value(), 0);
    Forget();
    params().WeightFactorTxt->setText("65000");
    EXPECT_EQ(Accesses(), std::vector<Access>{});

    // The leading zeros are dropped: the box ends up showing 7, and the full scale becomes 7.
    params().NbOfPositionsTxt->setText("007");
    // The arrows take 7 and write it again; the box then shows 7 and writes it a third time.
    EXPECT_EQ(sim().ReadBoardRegister(60), 7);
    EXPECT_EQ(params().NbOfPositionsTxt->text(), "7");
    EXPECT_EQ(params().Scales().PosFullScale, 7);
    EXPECT_EQ(params().Scales().Groups[2].ScaleMax, 17);
    int writes = 0;
    for (const Access& a : Accesses()) writes += a.write && a.address == 60;
    EXPECT_EQ(writes, 3);
}

TEST_F(Variant58Test, NegativeParameterReadsBackOutsideTheArrowsWhichStayPut) {
    LoadReady();
    // -1 is written as 0xFFFF and read back unsigned as 65535. The arrows do not take it and stay
    // at 0, and only this one write happens.
    params().DispOffsetTxt->setText("-1");
    EXPECT_EQ(sim().ReadBoardRegister(63), 0xFFFF);
    EXPECT_EQ(params().DispOffsetTxt->toolTip(), "65535");
    EXPECT_EQ(params().DispOffsetUpDown->Value(), 0);
    int writes = 0;
    for (const Access& a : Accesses()) writes += a.write;
    EXPECT_EQ(writes, 1);
}

TEST_F(Variant58Test, PositionRatioCommitsOnEnterOnly) {
    LoadReady();
    auto enter = [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QCoreApplication::sendEvent(params().PosRatioTxt, &key);
    };
    // Typing alone writes nothing. Enter commits the ratio times 100, so 2.25 writes 225; 100 with
    // Enter writes nothing.
    params().PosRatioTxt->setText("2.25");
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    enter();
    EXPECT_EQ(sim().ReadBoardRegister(64), 225);
    EXPECT_EQ(params().PosRatioTxt->toolTip(), "2.25");
    EXPECT_EQ(params().PosRatioUpDown->Value(), 225);
    Forget();
    params().PosRatioTxt->setText("100");
    enter();
    EXPECT_EQ(Accesses(), std::vector<Access>{});
}

TEST(DemoVariants, EachVariantKeepsItsClassNameAndBoardType) {
    EvalBoard2Frm two;
    EvalBoard3Frm three;
    EvalBoard4Frm four;
    // Each window class reports its own board type. Variant 70 has Options but no Parameters, and
    // its Qt class name keeps the namespace.
    EXPECT_EQ(two.BoardType(), 1);
    EXPECT_EQ(three.BoardType(), 58);
    EXPECT_EQ(four.BoardType(), 70);
    EXPECT_STREQ(four.metaObject()->className(), "tessel::EvalBoard4Frm");
    EXPECT_NE(four.Options, nullptr);
    EXPECT_EQ(four.Parameters, nullptr);
}

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

using namespace testing;

class Variant1LoopTest : public DemoBoardTest {
protected:
    Variant1LoopTest() {
        // Register 7 already has bit 0x02, so Load writes nothing to it. No tab is chosen, so the
        // ready timer enters the Demo page.
        sim().WriteBoardRegister(7, 0x02);
        frm.Form_Load();
        frm.show();
        Forget();
    }
    EvalBoard2Frm frm;
};

TEST_F(Variant1LoopTest, ReadyTimerStartsTheDemoPageAndTheCloseButtonEndsIt) {
    OnPass([&](int pass) {
        // By pass 3 the loop is running and the lamp is white; the close there ends the loop
        // inside the pump.
        if (pass == 3) {
            EXPECT_TRUE(frm.PageLoopRunning());
            EXPECT_EQ(frm.InterrruptModeStatusShp->FillColor(), kLampWhite);
            frm.cmdClose->click();
        }
    });
    // The log holds the entry's StreamBreak, the demo mode handshake on register 10, and one
    // two-word poll of register 2 for each of the first two passes, then the breaks.
    seams.clock.Advance(250);
    // Its own break, the unload's, then the loop's.
    EXPECT_EQ(Accesses(), (std::vector<Access>{kStreamBreak, BoardWrite(10, 0x0D00), BoardRead(10),
                                               BoardRead(2, 2), BoardRead(2, 2), kStreamBreak,
                                               kStreamBreak, kStreamBreak}));
    EXPECT_FALSE(frm.PageLoopRunning());
    EXPECT_FALSE(frm.Flags().PollRunning);
    EXPECT_FALSE(frm.isVisible());
}

TEST_F(Variant1LoopTest, ChoosingTheControlTabStopsTheLoop) {
    OnPass([&](int pass) {
        // Switching at pass 2 ends with a break, the Control page's chip read and a last break, in
        // that order.
        if (pass == 2) frm.EvalBoardDemoTab->setCurrentTab(1);
    });
    seams.clock.Advance(250);
    const std::vector<Access> all = Accesses();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(std::vector<Access>(all.end() - 3, all.end()),
              (std::vector<Access>{kStreamBreak, ChipRead(0x000, 8), kStreamBreak}));
    EXPECT_FALSE(frm.PageLoopRunning());
}

TEST_F(Variant1LoopTest, DemoModeRefusedByTheBoardStartsNoPageAndLeavesTheWindowUsable) {
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, -1);
    // With MODE_DEMO never taken, no page starts: no poll of register 2 appears, and the next tab
    // works at once.
    seams.clock.Advance(250);
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{kDemoModeRefused});
    EXPECT_FALSE(frm.Flags().PollRunning);
    EXPECT_FALSE(frm.PageLoopRunning());
    for (const Access& a : Accesses()) EXPECT_NE(a, BoardRead(2, 2));
    EXPECT_TRUE(frm.isVisible());

    Forget();
    frm.EvalBoardDemoTab->setCurrentTab(1);
    EXPECT_EQ(Accesses(), std::vector<Access>{ChipRead(0x000, 8)});
}

// The user leaves for the Control tab while a refusing board holds the Demo page's handshake:
// the handshake writes the mode word no more, and no refusal is shown over the Control tab.
TEST_F(Variant1LoopTest, LeavingThePageDuringItsHandshakeStopsIt) {
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, -1);
    OnPass([&](int pass) {
        // Pass 1 is the handshake's first yield, so only one write and read-back of the mode word
        // is logged before the chip read.
        if (pass == 1) frm.EvalBoardDemoTab->setCurrentTab(1);
    });
    seams.clock.Advance(250);
    const Access demo[] = {BoardWrite(10, 0x0D00), BoardRead(10)};
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{kStreamBreak, demo[0], demo[1], ChipRead(0x000, 8)}));
    EXPECT_TRUE(seams.boxes.Shown().empty());
    EXPECT_FALSE(frm.PageLoopRunning());
    EXPECT_TRUE(frm.isVisible());
}

// The close lands while the Demo page's handshake yields: the handshake tries no more, and no
// loop polls for the closed window.
TEST_F(Variant1LoopTest, ClosingDuringTheHandshakeStartsNoLoop) {
    // The fault hits one request. The close at the first yield leaves the two breaks after the
    // single mode handshake, and no poll.
    sim().InjectFault(SIM_FAULT_MODE_NOT_TAKEN, 1);
    OnPass([&](int pass) {
        if (pass == 1) frm.cmdClose->click();
    });
    seams.clock.Advance(250);
    const Access demo[] = {BoardWrite(10, 0x0D00), BoardRead(10)};
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{kStreamBreak, demo[0], demo[1], kStreamBreak, kStreamBreak}));
    EXPECT_TRUE(seams.boxes.Shown().empty());
    EXPECT_FALSE(frm.PageLoopRunning());
    EXPECT_FALSE(frm.Flags().PollRunning);
    EXPECT_FALSE(frm.isVisible());
}

TEST_F(Variant1LoopTest, RecordsTurnTheLampRed) {
    // The held down button gives records. The first record that turns the lamp red closes the
    // window, and the pad and the bit 0 label show that record.
    sim().PressButton(SIM_BUTTON_DOWN);
    OnPass([&](int) {
        if (frm.InterrruptModeStatusShp->FillColor() == kLampRed) frm.close();
    });
    seams.clock.Advance(250);
    EXPECT_EQ(frm.InterrruptModeStatusShp->FillColor(), kLampRed);
    EXPECT_EQ(frm.DemoView->Pad.GoDownPic->BackColor(), kPadLit);
    EXPECT_EQ(frm.DemoView->OvrReg2Lbl[0]->text(), "1");
    EXPECT_FALSE(frm.PageLoopRunning());
}

}  // namespace
}  // namespace tessel
