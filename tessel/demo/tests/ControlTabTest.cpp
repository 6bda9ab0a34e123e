/*
 * Drives the window's Control page against the simulated board, whose chip registers 0 to 4 start
 * at kChip. It checks the register accesses, the chip's contents and what the page shows. A change
 * from a list or box is expected as three steps: a read of its register, a write of the changed
 * field, and a read of registers 0 to 4 that redisplays the page. Forget drops the recorded
 * accesses, so a case sees only its own. The chip is not reset between cases, so later cases build
 * on earlier ones.
 */
#include <QTest>
#include <array>

#include "DemoFixture.h"
#include "EvalBoard2Frm.h"

namespace tessel {
namespace {

using namespace testing;

// The load test's texts follow from these words. 0x0832 holds 50 in its low ten bits and 2 above
// them, shown as " 50" and "2". 0x8A7F holds 127 in its low byte, shown as " 127".
constexpr std::array<std::uint16_t, 5> kChip{0x0054, 0x1000, 0x0123, 0x8A7F, 0x0832};

class ControlTabTest : public DemoBoardTest {
protected:
    ControlTabTest() {
        for (int r = 0; r < 5; ++r) sim().WriteChipRegister(r, kChip[r]);
    }
    // Loads the window, shows it on the Control page and lets the ready timer fire.
    void LoadReady() {
        frm.Form_Load();
        frm.EvalBoardDemoTab->setCurrentTab(1);
        frm.show();
        seams.clock.Advance(250);
        ASSERT_TRUE(frm.Flags().FormReady);
        // The load and the ready timer's accesses are forgotten, so a test's expectations start at
        // its own change.
        Forget();
    }
    std::uint16_t chip(int address) { return sim().ReadChipRegister(address); }
    std::array<QString, 9> Figures() {
        const ControlTab& c = *frm.Control;
        return {c.NMFastUpTxt->text(),   c.NMSlowUpTxt->text(),  c.NMProxTimTxt->text(),
                c.NMRecalTimTxt->text(), c.NMPowDownTxt->text(), c.LPFastUpTxt->text(),
                c.LPSlowUpTxt->text(),   c.LPProxTimTxt->text(), c.LPRecalTimTxt->text()};
    }
    ControlTab& tab() { return *frm.Control; }
    // Keys as a keyboard delivers them to the list: Ctrl+A selects its text, then the text.
    static void TypeOver(QComboBox* list, const char* text) {
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(list, text);
    }

    EvalBoard2Frm frm;
};

TEST_F(ControlTabTest, LoadShowsTheRegistersTheirCaptionsAndTheTimingFigures) {
    frm.Form_Load();
    EXPECT_EQ(tab().ControlRegFrm->title(), "Power Control Register 0x00: 54h");
    EXPECT_EQ(tab().ConversionCtrl0Frm->title(), "Stage Calibration Enable 0x01: 1000h");
    EXPECT_EQ(tab().ConversionCtrl1Frm->title(), "Ambient Compensation Control 0 - 0x02: 123h");
    EXPECT_EQ(tab().ConversionCtrl2Frm->title(), "Ambient Compensation Control 1 - 0x03: 8A7Fh");
    EXPECT_EQ(tab().ConversionCtrl3Frm->title(), "Ambient Compensation Control 2 - 0x04: 832h");
    // Power mode is the low two bits of register 0. 0x54 has 0 there, which is the first item, and
    // so the chip counts as powered below.
    EXPECT_EQ(tab().PowModeCmb->currentText(), "Full Power");
    EXPECT_EQ(tab().ConvStartCmb->currentText(), "400ms");
    EXPECT_EQ(tab().FullPowSkipCmb->currentText(), "7");
    EXPECT_EQ(tab().LowPowSkipCmb->currentText(), "0");
    EXPECT_EQ(tab().SkipCtrlCmb->currentText(), " 4");
    EXPECT_EQ(tab().SkipCtrlCmb->count(), 12);
    EXPECT_EQ(tab().FullProxTimeCmb->currentText(), " 2");
    EXPECT_EQ(tab().LowProxTimeCmb->currentText(), " 1");
    EXPECT_EQ(tab().PowDownCmb->currentText(), "1.25");
    EXPECT_EQ(tab().SlowFifoCmb->currentText(), " 2");
    EXPECT_EQ(tab().FastRateTxt->text(), " 127");
    EXPECT_EQ(tab().FiltCompTxt->text(), " 10");
    EXPECT_EQ(tab().FullPowCtrlTxt->text(), " 50");
    EXPECT_EQ(tab().LowPowCtrlTxt->text(), "2");
    EXPECT_EQ(Figures(),
              (std::array<QString, 9>{"73.73ms", "516.10ms", "2.3593s", "3.6864s", "2.9491s",
                                      "418.43ms", "418.43ms", "2.0737s", "3.3475s"}));
    EXPECT_TRUE(frm.Flags().ChipPowered);
}

TEST_F(ControlTabTest, EveryListIsOneReadModifyWriteAndARedisplay) {
    LoadReady();
    struct Case {
        FieldList* list;
        int index;
        int address;
        int written;
    };
    // The expected words chain. 0x0054 becomes 0x0056 with power mode 2, then conversion start 3
    // sets bits 2 and 3 for 0x005E. Register 2 goes 0x0123, 0x012B, 0x01FB, 0x00FB, 0x30FB in the
    // same way.
    const Case cases[] = {
        {tab().PowModeCmb, 2, 0x000, 0x0056},     {tab().ConvStartCmb, 3, 0x000, 0x005E},
        {tab().FullPowSkipCmb, 3, 0x001, 0x3000}, {tab().LowPowSkipCmb, 2, 0x001, 0xB000},
        {tab().SkipCtrlCmb, 11, 0x002, 0x012B},   {tab().FullProxTimeCmb, 15, 0x002, 0x01FB},
        {tab().LowProxTimeCmb, 0, 0x002, 0x00FB}, {tab().PowDownCmb, 3, 0x002, 0x30FB},
        {tab().SlowFifoCmb, 0, 0x003, 0x0A7F},
    };
    for (const Case& c : cases) {
        Forget();
        c.list->setCurrentIndex(c.index);
        EXPECT_EQ(Accesses(),
                  (std::vector<Access>{ChipRead(c.address), ChipWrite(c.address, c.written),
                                       ChipRead(0x000, 5)}))
            << c.list->objectName().toStdString();
    }
    EXPECT_EQ(tab().ConversionCtrl1Frm->title(), "Ambient Compensation Control 0 - 0x02: 30FBh");
}

TEST_F(ControlTabTest, ShutdownModesClearChipPowered) {
    LoadReady();
    // Item 3 puts 3 in the low two bits. Item 1, 0x0055 at load in the next test, clears
    // ChipPowered as well.
    tab().PowModeCmb->setCurrentIndex(3);
    EXPECT_FALSE(frm.Flags().ChipPowered);
    EXPECT_EQ(chip(0x000) & 3, 3);
    tab().PowModeCmb->setCurrentIndex(0);
    EXPECT_TRUE(frm.Flags().ChipPowered);
}

TEST_F(ControlTabTest, ShutdownAtLoadClearsChipPowered) {
    sim().WriteChipRegister(0x000, 0x0055);
    frm.Form_Load();
    EXPECT_FALSE(frm.Flags().ChipPowered);
    EXPECT_EQ(tab().PowModeCmb->currentIndex(), 1);
}

TEST_F(ControlTabTest, BoxesCommitEveryChangeWithinTheirRange) {
    LoadReady();
    struct Case {
        QLineEdit* box;
        const char* text;
        int address;
        int written;
        const char* shown;
        int commits;  // refilling the box in another form is one more change, of the same value
    };
    // Register 3 starts at 0x8A7F with the rate in its low byte. An empty box counts as 0, 2.5
    // rounds to the even 2 and 3.5 to 4, and 12abc keeps its leading 12. The filter value sits in
    // bits 8 to 13, so 63 turns 0x8A0C into 0xBF0C. The low-power value sits above register 4's
    // ten low bits, so 63 gives 0xFFFF.
    const Case cases[] = {
        {tab().FastRateTxt, "", 0x003, 0x8A00, " 0", 2},
        {tab().FastRateTxt, "255", 0x003, 0x8AFF, " 255", 2},
        {tab().FastRateTxt, "2.5", 0x003, 0x8A02, " 2", 2},
        {tab().FastRateTxt, "3.5", 0x003, 0x8A04, " 4", 2},
        {tab().FastRateTxt, "12abc", 0x003, 0x8A0C, " 12", 2},
        {tab().FiltCompTxt, "63", 0x003, 0xBF0C, " 63", 2},
        {tab().FullPowCtrlTxt, "1023", 0x004, 0x0BFF, " 1023", 2},
        {tab().LowPowCtrlTxt, "63", 0x004, 0xFFFF, "63", 1},
    };
    for (const Case& c : cases) {
        Forget();
        c.box->setText(c.text);
        std::vector<Access> expected;
        // Most boxes are refilled with a leading blank, so their text changes a second time and
        // commits the same value again. The low-power box is refilled without one, so typing 63
        // leaves its text as it is and commits once.
        for (int k = 0; k < c.commits; ++k)
            expected.insert(expected.end(), {ChipRead(c.address), ChipWrite(c.address, c.written),
                                             ChipRead(0x000, 5)});
        EXPECT_EQ(Accesses(), expected) << c.text;
        EXPECT_EQ(c.box->text(), c.shown);
    }
    EXPECT_TRUE(seams.boxes.Shown().empty());
}

TEST_F(ControlTabTest, OutOfRangeShowsTheMessageRewritesTheRegisterAndRefillsTheBox) {
    LoadReady();
    struct Case {
        QLineEdit* box;
        const char* text;
        ShownMessage message;
    };
    const Case cases[] = {
        {tab().FastRateTxt, "256", {"Value must be a decimal number under 255", 0, "Tessel"}},
        {tab().FiltCompTxt, "-1", {"Value must be a decimal number under 63", 0, "Tessel"}},
        {tab().FullPowCtrlTxt,
         "1024",
         {"Value must be a decimal number under 1024", 48, "Input Error"}},
        {tab().LowPowCtrlTxt,
         "99999999999",
         {"Value must be a decimal number under 64", 48, "Input Error"}},
    };
    for (const Case& c : cases) {
        const QString before = c.box->text();
        c.box->setText(c.text);
        ASSERT_FALSE(seams.boxes.Shown().empty());
        EXPECT_EQ(seams.boxes.Shown().back(), c.message);
        EXPECT_EQ(c.box->text(), before);
    }
    // Restoring the old text raises no second message: four cases give four messages, and no
    // register has changed.
    EXPECT_EQ(seams.boxes.Shown().size(), 4u);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(chip(r), kChip[r]);
}

TEST_F(ControlTabTest, SkipCountAboveElevenIsShownAsElevenAndWrittenBackOnlyWhenTheListMoves) {
    // 13 in the skip field is beyond the list's twelve items, so the list shows its last item,
    // index 11.
    sim().WriteChipRegister(0x002, 0x012D);
    frm.Form_Load();
    EXPECT_EQ(tab().SkipCtrlCmb->currentText(), " 12");
    EXPECT_EQ(tab().NMFastUpTxt->text(), "221.18ms");  // FF_SKIP_CNT counts as 11

    frm.EvalBoardDemoTab->setCurrentTab(1);
    frm.show();
    seams.clock.Advance(250);
    EXPECT_EQ(chip(0x002), 0x012D);  // the list already showed its last item

    // The list is first moved to item 0, which writes the field. The chip is then set to 14 behind
    // the page's back, so the next redisplay has to move the list again.
    tab().SkipCtrlCmb->setCurrentIndex(0);
    sim().WriteChipRegister(0x002, 0x012E);
    Forget();
    frm.resize(frm.width() + 10, frm.height());
    seams.clock.Advance(250);
    // The entry's display moves the list, whose raised click writes 11 into the field.
    EXPECT_EQ(chip(0x002), 0x012B);
    // The redisplay reads registers 0 to 7 first. Only then come the click's read, its write of
    // 11, and the usual reread of 0 to 4.
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x000, 8), ChipRead(0x002),
                                               ChipWrite(0x002, 0x012B), ChipRead(0x000, 5)}));
}

TEST_F(ControlTabTest, ForceCalShowsTheValueWrittenAndRereadsHalfASecondLater) {
    LoadReady();
    tab().CmdForceCal->click();
    // The click sets bit 14 of register 2, turning 0x0123 into 0x4123, and the caption shows that
    // word before any reread.
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x002), ChipWrite(0x002, 0x4123)}));
    EXPECT_EQ(tab().ConversionCtrl1Frm->title(), "Ambient Compensation Control 0 - 0x02: 4123h");
    Forget();
    // The reread waits exactly 500 ms: nothing at 499, registers 0 to 4 at 500. The timer is off
    // afterwards, so it fires once.
    seams.clock.Advance(499);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    seams.clock.Advance(1);
    EXPECT_EQ(Accesses(), std::vector<Access>{ChipRead(0x000, 5)});
    EXPECT_FALSE(tab().Timer2().Enabled());
}

TEST_F(ControlTabTest, ConvResetWritesTheBitAndShowsTheChipAtOnce) {
    LoadReady();
    tab().CmdResetConv->click();
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{ChipRead(0x002), ChipWrite(0x002, 0x8123), ChipRead(0x000, 5)}));
    // The expected caption is taken from the chip after the reset, whatever the simulation leaves
    // of bit 15.
    EXPECT_EQ(tab().ConversionCtrl1Frm->title(), "Ambient Compensation Control 0 - 0x02: " +
                                                     QString::number(chip(0x002), 16).toUpper() +
                                                     "h");
}

TEST_F(ControlTabTest, TypingIntoEachListCompletesAndCommits) {
    LoadReady();
    struct Case {
        FieldList* list;
        const char* typed;
        int index;
        int address;
        int value;
    };
    // Each key that moves the list commits; the chip ends with the field of the last match.
    // The numeric items begin with a blank, which passes through to the text.
    const Case cases[] = {
        {tab().PowModeCmb, "l", 2, 0x000, 0x0056},
        {tab().ConvStartCmb, "8", 3, 0x000, 0x005E},
        {tab().FullPowSkipCmb, "31", 3, 0x001, 0x3000},
        {tab().LowPowSkipCmb, "2", 2, 0x001, 0xB000},
        {tab().SkipCtrlCmb, " 12", 11, 0x002, 0x012B},
        {tab().FullProxTimeCmb, " 15", 15, 0x002, 0x01FB},
        {tab().LowProxTimeCmb, " 0", 0, 0x002, 0x00FB},
        {tab().PowDownCmb, "2", 3, 0x002, 0x30FB},
        {tab().SlowFifoCmb, " 0", 0, 0x003, 0x0A7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list->objectName().toStdString());
        Forget();
        TypeOver(c.list, c.typed);
        EXPECT_EQ(c.list->currentIndex(), c.index);
        EXPECT_EQ(c.list->lineEdit()->text(), c.list->itemText(c.index));
        EXPECT_EQ(chip(c.address), c.value);
        // A typed string may commit at several keys, so only a lower bound on the accesses and the
        // final reread of 0 to 4 are checked.
        ASSERT_GE(Accesses().size(), 3u);
        EXPECT_EQ(Accesses().back(), ChipRead(0x000, 5));
    }
    EXPECT_EQ(tab().ControlRegFrm->title(), "Power Control Register 0x00: 5Eh");
}

TEST_F(ControlTabTest, TypingThatMatchesNoItemSelectsNoneAndWritesNothing) {
    LoadReady();
    TypeOver(tab().PowModeCmb, "x");
    EXPECT_EQ(tab().PowModeCmb->currentIndex(), -1);
    EXPECT_EQ(tab().PowModeCmb->lineEdit()->text(), "x");
    EXPECT_FALSE(tab().PowModeCmb->lineEdit()->hasSelectedText());
    QTest::keyClick(tab().PowModeCmb, Qt::Key_Backspace);
    EXPECT_EQ(tab().PowModeCmb->lineEdit()->text(), "");
    EXPECT_EQ(Accesses(), std::vector<Access>{});

    // With the text cleared, S completes to the shutdown item and leaves the completion selected,
    // so the next key would replace it. The commit writes 0x0055 and clears ChipPowered.
    QTest::keyClicks(tab().PowModeCmb, "S");
    EXPECT_EQ(tab().PowModeCmb->currentText(), "Shutdown Mode");
    EXPECT_EQ(tab().PowModeCmb->lineEdit()->selectedText(), "hutdown Mode");
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{ChipRead(0x000), ChipWrite(0x000, 0x0055), ChipRead(0x000, 5)}));
    EXPECT_FALSE(frm.Flags().ChipPowered);
}

}  // namespace
}  // namespace tessel
