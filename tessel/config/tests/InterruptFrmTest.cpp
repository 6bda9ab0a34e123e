/*
 * Tests for the interrupt configuration dialog over four registers: the low, high and complete
 * interrupt enables at 0x005 to 0x007, and power control at 0x000. Form_Load reads all four twice,
 * sets the stage boxes, GPIO lists, GPIO-interrupt box and polarity box from them, writes nothing,
 * and arms a 200 ms ready timer. Edits made before it fires are only shown. Afterwards each edit
 * reads its register, writes it with just its own field replaced, and reads again to redisplay. A
 * read that brings no value stops the edit before any write.
 */
#include <functional>

#include "BoardFixture.h"
#include "ChipRegisters.h"
#include "InterruptFrm.h"
#include "NumberText.h"

namespace tessel {
namespace {

using namespace testing;

// GPIO_INPUT_CONFIG 3, GPIO_SETUP 0, low-limit stages 0, 2, 5 and 7.
constexpr std::uint16_t kLowIntEn = 0xC0A5;
// High-limit stages 0 and 11; the unused bits 15-12 hold 0x3.
constexpr std::uint16_t kHighIntEn = 0x3801;
// GPIO_INT_EN and complete stages 1 and 10.
constexpr std::uint16_t kCompleteIntEn = 0x1402;
// INT_POL set on the simulated chip's own value.
constexpr std::uint16_t kPwrControl = 0x08B0;

class InterruptFrmTest : public BoardTest {
protected:
    // The chip is seeded after frm is built as a member, which the first test shows reads nothing
    // until Form_Load.
    InterruptFrmTest() {
        sim().WriteChipRegister(0x005, kLowIntEn);
        sim().WriteChipRegister(0x006, kHighIntEn);
        sim().WriteChipRegister(0x007, kCompleteIntEn);
        sim().WriteChipRegister(0x000, kPwrControl);
    }
    // Forget() after loading, so each test's log starts with its own edits.
    void Load() {
        frm.Form_Load();
        Forget();
    }
    // 200 ms is the ready delay: the dialog is not ready at 199 and ready at 200.
    void LoadReady() {
        Load();
        seams.clock.Advance(200);
        ASSERT_TRUE(frm.FormReady());
    }
    std::uint16_t chip(int address) { return sim().ReadChipRegister(address); }
    QString Cells(const QString& array) {
        QString bits;
        for (int k = 15; k >= 0; --k)
            bits += frm.findChild<QLabel*>(QString("%1_%2").arg(array).arg(k))->text();
        return bits;
    }
    QString Label(const QString& name) { return frm.findChild<QLabel*>(name)->text(); }
    // Folds the twelve stage boxes into a mask with box k as bit k: the low boxes loaded from
    // 0xC0A5 give 0x0A5.
    static std::uint16_t Ticked(const InterruptFrm::StageBoxes& boxes) {
        std::uint16_t bits = 0;
        for (int k = 0; k < 12; ++k) bits |= boxes[k]->isChecked() ? 1 << k : 0;
        return bits;
    }

    InterruptFrm frm;
};

TEST_F(InterruptFrmTest, LoadShowsTheChipsValuesAndWritesNothing) {
    frm.Form_Load();
    // Each of the four registers is read twice, in the same order, with no write.
    EXPECT_EQ(Accesses(), (std::vector<Access>{ChipRead(0x005), ChipRead(0x006), ChipRead(0x007),
                                               ChipRead(0x000), ChipRead(0x005), ChipRead(0x006),
                                               ChipRead(0x007), ChipRead(0x000)}));
    EXPECT_FALSE(frm.FormReady());
    EXPECT_EQ(frm.windowTitle(), "Interrupt Configuration Registers");

    EXPECT_EQ(frm.GpioSetupCmb->count(), 4);
    EXPECT_EQ(frm.GpioSetupCmb->itemText(3), "GPIO HIGH Output");
    EXPECT_EQ(frm.GpiSetupCmb->itemText(0), "Negative Level");
    // 0xC000 in the GPIO fields: "Positive Level" input, GPIO "Disabled".
    EXPECT_EQ(frm.GpiSetupCmb->currentText(), "Positive Level");
    EXPECT_EQ(frm.GpioSetupCmb->currentText(), "Disabled");
    // Only bits 11-0 map to boxes: 0x3801 ticks stages 0 and 11, and its upper 0x3 appears only in
    // the cells.
    EXPECT_EQ(Ticked(frm.LowLimIntChk), 0x0A5);
    EXPECT_EQ(Ticked(frm.HighLimIntChk), 0x801);
    EXPECT_EQ(Ticked(frm.CompIntChk), 0x402);
    EXPECT_TRUE(frm.GpiIntChk->isChecked());
    EXPECT_TRUE(frm.IntPolChk->isChecked());
    EXPECT_EQ(frm.LowLimIntChk[11]->text(), "STAGE11_LOW_INT_EN");
    EXPECT_EQ(frm.HighLimIntChk[0]->text(), "STAGE0_HIGH_INT_EN");
    EXPECT_EQ(frm.CompIntChk[5]->text(), "STAGE5_COMPLETE_EN");

    EXPECT_EQ(Cells("IntEn1Lbl"), "1100000010100101");
    EXPECT_EQ(Cells("IntEn2Lbl"), "0011100000000001");
    EXPECT_EQ(Cells("IntEn3Lbl"), "0001010000000010");
    EXPECT_EQ(Cells("PowContRegLbl"), "0000100010110000");
    EXPECT_EQ(Label("Lab1"), "0xC0A5");
    EXPECT_EQ(Label("Lab2"), "0x3801");
    EXPECT_EQ(Label("Lab3"), "0x1402");
    EXPECT_EQ(Label("Lab4"), "0x8B0");
    EXPECT_EQ(Label("IntEnTitleLbl_1"), "Stage Low Interrupt Enable 0x05");
    EXPECT_EQ(Label("IntEnTitleLbl_2"), "Stage High Interrupt Enable 0x06");
    EXPECT_EQ(Label("IntEnTitleLbl_3"), "Stage Complete Interrupt Enable 0x07");
    EXPECT_EQ(Label("PowControlLbl"), "Power Control Register 0x00");
}

TEST_F(InterruptFrmTest, ATickBeforeTheReadyTimerIsShownAndWrittenWithTheNextClick) {
    Load();
    seams.clock.Advance(199);
    // At 199 ms the box, list and polarity changes are neither read nor written.
    frm.LowLimIntChk[3]->setChecked(true);
    frm.GpioSetupCmb->setCurrentIndex(2);
    frm.IntPolChk->setChecked(false);
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_EQ(chip(0x005), kLowIntEn);
    EXPECT_EQ(chip(0x000), kPwrControl);
    EXPECT_EQ(Label("Lab1"), "0xC0A5");

    seams.clock.Advance(1);
    ASSERT_TRUE(frm.FormReady());
    EXPECT_EQ(seams.clock.PendingTimers(), 0u);
    // After ready, box 4's click writes the whole low register from the boxes: 0xC0A5 with bits 3
    // and 4 set is 0xC0BD.
    frm.LowLimIntChk[4]->setChecked(true);
    // Both ticks reach the chip; the GPIO fields keep the chip's value, not the list's.
    EXPECT_EQ(Accesses(),
              (std::vector<Access>{ChipRead(0x005), ChipWrite(0x005, 0xC0BD), ChipRead(0x005)}));
    EXPECT_EQ(Label("Lab1"), "0xC0BD");
}

TEST_F(InterruptFrmTest, AStageBoxWritesAllTwelveBoxesAndKeepsTheChipsUpperBits) {
    LoadReady();
    struct Case {
        InterruptFrm::StageBoxes InterruptFrm::* boxes;
        int address;
        const char* valueLabel;
    };
    // For each register the chip is set to 0x9FFF behind the dialog. Ticking box 6 writes bits
    // 15-12 as the chip holds them (0x9) and bits 11-0 from the boxes, e.g. 0x90E5 for the low
    // register.
    const Case cases[] = {
        {&InterruptFrm::LowLimIntChk, 0x005, "Lab1"},
        {&InterruptFrm::HighLimIntChk, 0x006, "Lab2"},
        {&InterruptFrm::CompIntChk, 0x007, "Lab3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // A reference through the member pointer, so one loop checks each box array.
        const auto& boxes = frm.*c.boxes;
        // The chip changed behind the dialog's back: its stage bits give way to the boxes,
        // its upper bits stay.
        sim().WriteChipRegister(c.address, 0x9FFF);
        boxes[6]->setChecked(true);
        const std::uint16_t written = 0x9000 | Ticked(boxes);
        EXPECT_EQ(Accesses(),
                  (std::vector<Access>{ChipRead(c.address), ChipWrite(c.address, written),
                                       ChipRead(c.address)}));
        EXPECT_EQ(chip(c.address), written);
        EXPECT_EQ(Label(c.valueLabel), QString::fromStdString("0x" + HexForm(written)));
        Forget();
    }
}

TEST_F(InterruptFrmTest, EachSingleFieldControlWritesOnlyItsField) {
    LoadReady();
    struct Case {
        std::function<void()> edit;
        int address;
        std::uint16_t before;
        std::uint16_t written;
        const char* valueLabel;
        const char* shown;
    };
    // Each case sets its register before editing, so the second starts from the first's result,
    // 0xE0A5. GPIO output index 2 turns bits 13-12 from 00 to 10, and input index 1 turns bits
    // 15-14 from 11 to 01. The GPIO interrupt box is bit 12 of 0x007, and polarity is bit 11 of
    // 0x000.
    const Case cases[] = {
        // "GPIO LOW Output" keeps GPIO_INPUT_CONFIG and the stage bits.
        {[&] { frm.GpioSetupCmb->setCurrentIndex(2); }, 0x005, kLowIntEn, 0xE0A5, "Lab1", "0xE0A5"},
        // "Positive Edge" keeps GPIO_SETUP (now 2) and the stage bits.
        {[&] { frm.GpiSetupCmb->setCurrentIndex(1); }, 0x005, 0xE0A5, 0x60A5, "Lab1", "0x60A5"},
        {[&] { frm.GpiIntChk->setChecked(false); }, 0x007, kCompleteIntEn, 0x0402, "Lab3", "0x402"},
        {[&] { frm.GpiIntChk->setChecked(true); }, 0x007, 0x0FFF, 0x1FFF, "Lab3", "0x1FFF"},
        // INT_POL keeps every other field as the chip holds it now (low power, 600 ms).
        {[&] { frm.IntPolChk->setChecked(false); }, 0x000, 0x08BA, 0x00BA, "Lab4", "0xBA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        sim().WriteChipRegister(c.address, c.before);
        Forget();
        c.edit();
        EXPECT_EQ(Accesses(),
                  (std::vector<Access>{ChipRead(c.address), ChipWrite(c.address, c.written),
                                       ChipRead(c.address)}));
        EXPECT_EQ(chip(c.address), c.written);
        EXPECT_EQ(Label(c.valueLabel), c.shown);
    }
    // The last write leaves 0x00BA, shown most significant bit first.
    EXPECT_EQ(Cells("PowContRegLbl"), "0000000010111010");
}

TEST_F(InterruptFrmTest, AnEditWhoseReadBringsNoValueWritesNothing) {
    LoadReady();
    // Each fault spoils the read of the next edit, so neither the high-limit box nor the polarity
    // box writes.
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 1);
    frm.HighLimIntChk[2]->setChecked(true);
    sim().InjectFault(SIM_FAULT_WRONG_ECHO, 1);
    frm.IntPolChk->setChecked(false);
    for (const auto& a : Accesses()) EXPECT_FALSE(a.write) << a;
    EXPECT_EQ(chip(0x006), kHighIntEn);
    EXPECT_EQ(chip(0x000), kPwrControl);
}

TEST_F(InterruptFrmTest, ClosingStopsTheReadyTimer) {
    Load();
    frm.show();
    // After the load the ready timer is the one pending timer, and Close cancels it.
    EXPECT_EQ(seams.clock.PendingTimers(), 1u);
    frm.cmdClose->click();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(seams.clock.PendingTimers(), 0u);
}

}  // namespace
}  // namespace tessel
