/*
 * Tests the ambient-compensation dialog against a simulated chip whose registers 0 to 4 start at
 * kChip. Load only reads. Once a 250 ms ready timer has run, each list, stage box and number box
 * reads its register, writes back its own field and reads it again. Most then reread the
 * five-register block to redisplay nine timing figures, which the tests compare with
 * ComputeTimingFigures run on the chip's current registers. Number boxes commit only on Enter and
 * refuse out-of-range values with a message. Command buttons set a bit at once and reread the
 * register 500 ms later.
 */
#include <QKeyEvent>
#include <QTest>

#include "AmbCompFrm.h"
#include "BoardFixture.h"
#include "ChipRegisters.h"
#include "TimingFigures.h"

namespace tessel {
namespace {

using namespace testing;

// Fields the tests touch: register 1 keeps stage enables in bits 11-0, full-power skip in 13-12
// and low-power skip in 15-14. Register 2 keeps skip control, full and low proximity time in 3-0,
// 7-4 and 11-8, and the power-down timeout in 13-12. Register 3 keeps FastRateTxt, FiltCompTxt and
// SlowFifoCmb in 7-0, 13-8 and 15-14. Register 4 keeps FullPowCtrlTxt in 9-0 and LowPowCtrlTxt in
// 15-10.
constexpr std::array<std::uint16_t, 5> kChip{0x0035, 0x6A5A, 0x3535, 0x8A7F, 0x0C0A};

class AmbCompFrmTest : public BoardTest {
protected:
    AmbCompFrmTest() {
        for (int r = 0; r < 5; ++r) sim().WriteChipRegister(r, kChip[r]);
    }
    void Load() {
        frm.Form_Load();
        Forget();
    }
    // Ready comes exactly 250 ms after load.
    void LoadReady() {
        Load();
        seams.clock.Advance(250);
        ASSERT_TRUE(frm.FormReady());
    }
    // setText sends no key event, so text typed this way commits nothing until PressEnter.
    void Type(QLineEdit* box, const QString& text) { box->setText(text); }
    // A Return key press, the only thing that makes a number box commit; moving the focus away
    // does not.
    void PressEnter(QLineEdit* box) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QCoreApplication::sendEvent(box, &enter);
    }
    std::uint16_t chip(int address) { return sim().ReadChipRegister(address); }
    // Labels named array_15 down to array_0, so the string reads MSB first.
    QString Cells(const QString& array) {
        QString bits;
        for (int k = 15; k >= 0; --k)
            bits += frm.findChild<QLabel*>(QString("%1_%2").arg(array).arg(k))->text();
        return bits;
    }
    QString Label(const char* name) { return frm.findChild<QLabel*>(name)->text(); }
    std::array<QString, 9> Figures() {
        return {frm.NMFastUpTxt->text(),   frm.NMSlowUpTxt->text(),  frm.NMProxTimTxt->text(),
                frm.NMRecalTimTxt->text(), frm.NMPowDownTxt->text(), frm.LPFastUpTxt->text(),
                frm.LPSlowUpTxt->text(),   frm.LPProxTimTxt->text(), frm.LPRecalTimTxt->text()};
    }
    // What the nine boxes should show for the chip's registers now, so any redisplay that reread
    // them must match.
    std::array<QString, 9> FiguresOfChip() {
        const auto f = ComputeTimingFigures({chip(0), chip(1), chip(2), chip(3), chip(4)});
        std::array<QString, 9> texts;
        const std::string* all[] = {&f.NMFastUp,   &f.NMSlowUp,  &f.NMProxTim,
                                    &f.NMRecalTim, &f.NMPowDown, &f.LPFastUp,
                                    &f.LPSlowUp,   &f.LPProxTim, &f.LPRecalTim};
        for (int i = 0; i < 9; ++i) texts[i] = QString::fromStdString(*all[i]);
        return texts;
    }

    AmbCompFrm frm;
};

TEST_F(AmbCompFrmTest, LoadShowsTheChipsValuesAndWritesNothing) {
    frm.Form_Load();
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{ChipRead(0x001, 4), ChipRead(0x001), ChipRead(0x002),
                                   ChipRead(0x003), ChipRead(0x004), ChipRead(0x000, 5)}));
    // Ready waits for the timer, not just for load.
    EXPECT_FALSE(frm.FormReady());

    EXPECT_EQ(frm.SkipCtrlCmb->count(), 16);
    EXPECT_EQ(frm.SkipCtrlCmb->itemText(0), " 0");
    EXPECT_EQ(frm.LowProxTimeCmb->itemText(15), " 15");
    EXPECT_EQ(frm.SlowFifoCmb->itemText(3), " 3");
    EXPECT_EQ(frm.PowDownCmb->itemText(3), "2.0");
    // PowDownCmb starts at 1.25 and 1.5, and its index 3 is 2.0; FullPowSkipCmb index 2 is 15 and
    // index 3 is 31.
    EXPECT_EQ(frm.FullPowSkipCmb->itemText(3), "31");

    // 0x6A5A: stages 1, 3, 4, 6, 9, 11; AVG_FP_SKIP 2, AVG_LP_SKIP 1.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(frm.RRDataPathChk[k]->isChecked(), (0x6A5A >> k) & 1);
    // Field value 2 shows the list's entry 15, not the number 2.
    EXPECT_EQ(frm.FullPowSkipCmb->currentText(), "15");
    EXPECT_EQ(frm.LowPowSkipCmb->currentText(), "1");
    EXPECT_EQ(frm.SkipCtrlCmb->currentIndex(), 5);
    EXPECT_EQ(frm.FullProxTimeCmb->currentIndex(), 3);
    EXPECT_EQ(frm.LowProxTimeCmb->currentIndex(), 5);
    EXPECT_EQ(frm.PowDownCmb->currentText(), "2.0");
    EXPECT_EQ(frm.SlowFifoCmb->currentIndex(), 2);
    // 0x8A7F gives 0x7F = 127 in bits 7-0 and 0x0A = 10 in bits 13-8; 0x0C0A gives 10 in bits 9-0
    // and 3 in bits 15-10.
    EXPECT_EQ(frm.FastRateTxt->text(), "127");
    EXPECT_EQ(frm.FiltCompTxt->text(), "10");
    EXPECT_EQ(frm.FullPowCtrlTxt->text(), "10");
    EXPECT_EQ(frm.LowPowCtrlTxt->text(), "3");

    EXPECT_EQ(Cells("ContReg0Lbl"), "0110101001011010");
    EXPECT_EQ(Label("Lab1"), "0x6A5A");
    EXPECT_EQ(Label("Lab2"), "0x3535");
    EXPECT_EQ(Label("Lab3"), "0x8A7F");
    // Labels show hex without zero padding.
    EXPECT_EQ(Label("Lab4"), "0xC0A");
    EXPECT_EQ(Label("AmbCompContrLbl_1"), "Ambient Compensation Control 0 0x02");
    EXPECT_EQ(Figures(), FiguresOfChip());
    // 3.5389 s times the 2.0 timeout entry.
    EXPECT_EQ(frm.NMPowDownTxt->text(), "7.0778s");
}

TEST_F(AmbCompFrmTest, EditsBeforeTheReadyTimerWriteNothing) {
    Load();
    // One ms short of ready: the list, the stage box and Enter leave the chip alone, though the
    // list shows its new entry.
    seams.clock.Advance(249);
    frm.PowDownCmb->setCurrentIndex(0);
    frm.RRDataPathChk[0]->setChecked(true);
    Type(frm.FastRateTxt, "5");
    PressEnter(frm.FastRateTxt);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_EQ(frm.PowDownCmb->currentText(), "1.25");
    EXPECT_EQ(Label("Lab2"), "0x3535");
    EXPECT_EQ(chip(0x002), 0x3535);

    seams.clock.Advance(1);
    EXPECT_TRUE(frm.FormReady());
    // No timer is left once the dialog is ready.
    EXPECT_EQ(seams.clock.PendingTimers(), 0u);
}

TEST_F(AmbCompFrmTest, PickingAPowerDownTimeoutIsOneReadModifyWriteAndARedisplay) {
    LoadReady();
    frm.PowDownCmb->setCurrentIndex(1);  // "1.5"
    // Index 1 puts 1 in bits 13-12, so 0x3535 becomes 0x1535; the write is followed by a read-back
    // and the five-register reread for the figures.
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x002), ChipWrite(0x002, 0x1535),
                                               ChipRead(0x002), ChipRead(0x000, 5)}));
    EXPECT_EQ(Requests()[1].request, 0xDD);
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 5, 5}));
    EXPECT_EQ(chip(0x002), 0x1535);
    EXPECT_EQ(Label("Lab2"), "0x1535");
    EXPECT_EQ(Cells("ContrReg1Lbl"), "0001010100110101");
    EXPECT_EQ(frm.NMPowDownTxt->text(), "5.3084s");  // 3.5389 x 1.5
    EXPECT_EQ(Figures(), FiguresOfChip());
}

TEST_F(AmbCompFrmTest, EveryListWritesItsOwnField) {
    LoadReady();
    struct Case {
        FieldList* list;
        int index;
        int address;
        std::uint16_t written;
    };
    // Each case resets its own register to kChip first. SkipCtrlCmb 15 replaces bits 3-0 of
    // 0x3535, giving 0x353F; SlowFifoCmb 1 turns bits 15-14 of 0x8A7F from 10 to 01, giving
    // 0x4A7F.
    const Case cases[] = {
        {frm.FullPowSkipCmb, 3, 0x001, 0x7A5A},  {frm.LowPowSkipCmb, 2, 0x001, 0xAA5A},
        {frm.SkipCtrlCmb, 15, 0x002, 0x353F},    {frm.FullProxTimeCmb, 0, 0x002, 0x3505},
        {frm.LowProxTimeCmb, 10, 0x002, 0x3A35}, {frm.SlowFifoCmb, 1, 0x003, 0x4A7F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list->objectName().toStdString());
        sim().WriteChipRegister(c.address, kChip[c.address]);
        Forget();
        c.list->setCurrentIndex(c.index);
        EXPECT_EQ(Accesses(),
                  (std::vector<Access>{ChipRead(c.address), ChipWrite(c.address, c.written),
                                       ChipRead(c.address), ChipRead(0x000, 5)}));
    }
}

// The keys reach the list as a keyboard delivers them: the text shows, nothing is chosen.
TEST_F(AmbCompFrmTest, TextTypedIntoAListChoosesNoEntry) {
    LoadReady();
    // Ctrl+A selects the shown text so the typed keys replace it; neither Return nor the focus
    // loss then chooses an entry.
    QTest::keyClick(frm.PowDownCmb, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(frm.PowDownCmb, "1.5");
    QTest::keyClick(frm.PowDownCmb, Qt::Key_Return);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(frm.PowDownCmb, &leave);
    EXPECT_EQ(frm.PowDownCmb->lineEdit()->text(), "1.5");
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    // Still 3, the 2.0 entry from load.
    EXPECT_EQ(frm.PowDownCmb->currentIndex(), 3);
    EXPECT_EQ(chip(0x002), 0x3535);
}

TEST_F(AmbCompFrmTest, AStageBoxWritesAllTwelveEnablesAndKeepsTheUpperBits) {
    LoadReady();
    sim().WriteChipRegister(0x001, 0xF000);  // the chip changed behind the dialog's back
    frm.RRDataPathChk[0]->setChecked(true);
    // The boxes (0x0A5A plus stage 0) replace bits 11-0; the figures are not recomputed.
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{ChipRead(0x001), ChipWrite(0x001, 0xFA5B), ChipRead(0x001)}));
    // The upper nibble F comes from the fresh read, and bits 11-0 (0xA5B) come from the boxes.
    EXPECT_EQ(Label("Lab1"), "0xFA5B");
}

TEST_F(AmbCompFrmTest, AFieldEditWhoseReadBringsNoValueWritesNothing) {
    LoadReady();
    // Count 1: the field's own read gets a wrong echo.
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 1);
    frm.SkipCtrlCmb->setCurrentIndex(0);
    for (const auto& a : Accesses()) EXPECT_FALSE(a.write) << a;
    EXPECT_EQ(chip(0x002), 0x3535);
    EXPECT_EQ(Label("Lab2"), "0x3535");

    // A number box's commit likewise, and its box shows the chip's value again.
    Forget();
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 1);
    Type(frm.FullPowCtrlTxt, "99");
    PressEnter(frm.FullPowCtrlTxt);
    for (const auto& a : Accesses()) EXPECT_FALSE(a.write) << a;
    EXPECT_EQ(chip(0x004), 0x0C0A);
    // The box shows the chip's 10 again, not the typed 99.
    EXPECT_EQ(frm.FullPowCtrlTxt->text(), "10");
}

TEST_F(AmbCompFrmTest, NumberBoxesCommitOnEnterWithinTheirRange) {
    struct Case {
        // Pointer to member, so each case picks its box from the one loaded dialog.
        NumberBox* AmbCompFrm::*box;
        const char* text;
        int address;
        Field field;
        std::optional<int> committed;  // nothing: out of range
        ShownMessage message;
    };
    const ShownMessage none{};
    const ShownMessage under255{"Value must be a decimal number under 255", 0, "Tessel"};
    const ShownMessage under63{"Value must be a decimal number under 63", 0, "Tessel"};
    const ShownMessage under1024{"Value must be a decimal number under 1024", 48, "Input Error"};
    const ShownMessage under64{"Value must be a decimal number under 64", 48, "Input Error"};
    const auto fast = &AmbCompFrm::FastRateTxt;
    const auto filt = &AmbCompFrm::FiltCompTxt;
    const auto full = &AmbCompFrm::FullPowCtrlTxt;
    const auto low = &AmbCompFrm::LowPowCtrlTxt;
    // The rows fix the parsing: trailing junk is dropped (12abc), spaces are ignored (1 2), empty
    // is 0, halves round to even (2.5 to 2, 3.5 to 4), &H reads hex, and negative or overflowing
    // numbers are refused.
    const Case cases[] = {
        {fast, "255", 0x003, chip::PROXIMITY_RECAL_LVL, 255, none},
        {fast, "256", 0x003, chip::PROXIMITY_RECAL_LVL, std::nullopt, under255},
        {fast, "12abc", 0x003, chip::PROXIMITY_RECAL_LVL, 12, none},
        {fast, "1 2", 0x003, chip::PROXIMITY_RECAL_LVL, 12, none},
        {fast, "", 0x003, chip::PROXIMITY_RECAL_LVL, 0, none},
        {fast, "-1", 0x003, chip::PROXIMITY_RECAL_LVL, std::nullopt, under255},
        {fast, "12345678901", 0x003, chip::PROXIMITY_RECAL_LVL, std::nullopt, under255},
        {fast, "2.5", 0x003, chip::PROXIMITY_RECAL_LVL, 2, none},
        {fast, "3.5", 0x003, chip::PROXIMITY_RECAL_LVL, 4, none},
        {fast, "&H1F", 0x003, chip::PROXIMITY_RECAL_LVL, 31, none},
        {filt, "63", 0x003, chip::PROXIMITY_DETECTION_RATE, 63, none},
        {filt, "64", 0x003, chip::PROXIMITY_DETECTION_RATE, std::nullopt, under63},
        {full, "1023", 0x004, chip::FP_PROXIMITY_RECAL, 1023, none},
        {full, "1024", 0x004, chip::FP_PROXIMITY_RECAL, std::nullopt, under1024},
        {low, "63", 0x004, chip::LP_PROXIMITY_RECAL, 63, none},
        {low, "64", 0x004, chip::LP_PROXIMITY_RECAL, std::nullopt, under64},
    };
    LoadReady();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QLineEdit* box = frm.*c.box;
        sim().WriteChipRegister(c.address, kChip[c.address]);
        Forget();
        const std::size_t shownBefore = seams.boxes.Shown().size();
        Type(box, c.text);
        PressEnter(box);

        // A refused value still writes, with the register unchanged.
        const std::uint16_t before = kChip[c.address];
        const std::uint16_t expected =
            c.committed ? PutField(before, c.field, *c.committed) : before;
        // Two read-backs follow the write, before the reread for the figures.
        EXPECT_EQ(Accesses(), (std::vector<Access>{
                                  ChipRead(c.address), ChipWrite(c.address, expected),
                                  ChipRead(c.address), ChipRead(c.address), ChipRead(0x000, 5)}));
        // The box shows the field now in the chip, which is the old value after a refusal.
        EXPECT_EQ(box->text().toInt(), GetField(expected, c.field));
        if (c.committed) {
            EXPECT_EQ(seams.boxes.Shown().size(), shownBefore);
        } else {
            ASSERT_EQ(seams.boxes.Shown().size(), shownBefore + 1);
            EXPECT_EQ(seams.boxes.Shown().back(), c.message);
        }
    }
}

TEST_F(AmbCompFrmTest, TypingWithoutEnterChangesNothing) {
    LoadReady();
    Type(frm.FullPowCtrlTxt, "77");
    // A real key press appends to the typed 77; with no Enter, moving the focus commits nothing.
    QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QCoreApplication::sendEvent(frm.FullPowCtrlTxt, &seven);
    frm.LowPowCtrlTxt->setFocus();
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_EQ(frm.FullPowCtrlTxt->text(), "777");
}

TEST_F(AmbCompFrmTest, ForceCalShowsItsBitAtOnceAndTheChipHalfASecondLater) {
    LoadReady();
    frm.CmdForceCal->click();
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x002), ChipWrite(0x002, 0x7535)}));
    // The bit cell updates from the click alone, before any reread.
    EXPECT_EQ(frm.findChild<QLabel*>("ContrReg1Lbl_14")->text(), "1");
    Forget();
    seams.clock.Advance(499);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    seams.clock.Advance(1);
    EXPECT_EQ(Accesses(), std::vector<Access>{ChipRead(0x002)});
    // The simulated chip clears its command bits once it has taken them.
    EXPECT_EQ(frm.findChild<QLabel*>("ContrReg1Lbl_14")->text(), "0");
}

TEST_F(AmbCompFrmTest, ARedisplayWhoseReadBringsNoValueLeavesTheDisplayAsShown) {
    LoadReady();
    frm.CmdForceCal->click();
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 1);
    seams.clock.Advance(500);
    // The lost reread leaves bit 14 at 1 and Lab2 at the loaded 0x3535, because the click updated
    // only the cell.
    EXPECT_EQ(frm.findChild<QLabel*>("ContrReg1Lbl_14")->text(), "1");
    EXPECT_EQ(Label("Lab2"), "0x3535");
}

TEST_F(AmbCompFrmTest, CommandBitsBeforeReadyWriteButStartNoRefresh) {
    Load();
    // Before ready, a command still writes its bit 15 (0xB535).
    frm.CmdResetConv->click();
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x002), ChipWrite(0x002, 0xB535)}));
    EXPECT_EQ(frm.findChild<QLabel*>("ContrReg1Lbl_15")->text(), "1");
    Forget();
    // No reread ever comes, so the cell keeps showing 1.
    seams.clock.Advance(1000);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_EQ(frm.findChild<QLabel*>("ContrReg1Lbl_15")->text(), "1");
}

TEST_F(AmbCompFrmTest, ClosingStopsBothTimers) {
    Load();
    frm.show();
    frm.CmdForceCal->click();
    // The one pending timer is the ready timer, since a command before ready schedules no reread;
    // closing stops it.
    EXPECT_EQ(seams.clock.PendingTimers(), 1u);
    frm.cmdClose->click();
    EXPECT_EQ(seams.clock.PendingTimers(), 0u);
}

}  // namespace
}  // namespace tessel
